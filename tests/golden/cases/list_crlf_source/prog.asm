	NOP
	LD A,1	; one
	RET	; lone CR
	FOO
