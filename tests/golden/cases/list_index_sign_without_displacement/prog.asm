	LD	A,(IX+)
	LD	(IY-),A
	INC	(IX+ )
	LD	A,(IY- )
	LD	(IX+),5
	BIT	0,(IX+)
	LD	A,(IX+0)
