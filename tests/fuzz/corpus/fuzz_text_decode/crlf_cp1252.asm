ORG 0
	add r1,r2,r3 ; café
