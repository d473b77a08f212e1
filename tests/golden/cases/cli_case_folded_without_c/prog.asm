loop:	NOP
LOOP:	NOP
	JP loop
	JP LOOP
