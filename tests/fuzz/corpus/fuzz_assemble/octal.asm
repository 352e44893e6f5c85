x: 017 ; warned, then a syntax error
y: 07
z: 09
