LD r1,[r2]
