* errors.asm - lines with errors, for the listing filter (tools/check-integration)
        ORG     100H
START:  LD      A,(IX+200)      ;  ** ERROR ** - 9 - a comment, not an error line
        JR      FAR
        NOP
        NOP
        NOP
        NOP
        FOO
        NOP
        NOP
        DB      'abc
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        NOP
        LD      A,B,C
        PUSH    SP
        NOP
        NOP
        NOP
UNDEF1  DW      NOSUCH
FAR     EQU     1000H
        END     START
