	; full listing layout

START	LD A,1		; two bytes
	LD HL,1234H
	LD (IX+5),0AAH
	DB 1,2,3,4,5,6
	DB 1,2,3,4,5,6,7
	DW 1,2,3,4
COUNT	EQU 0ABCDH
	ORG 0100H
	DS 10H
HERE
	JP HERE
	RET
* star comment
	END START
	never read, never an error
