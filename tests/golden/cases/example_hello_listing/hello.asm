* hello.asm - "Hello, world" for CP/M 2.2
*
* The smallest useful CP/M program: it prints one line through
* BDOS function 9 and returns to the CCP.  Assemble it with
*
*       ravlin hello.asm -f
*
* which writes hello.HEX (S-records, load address 0100H) and the
* full listing hello.LST.
*
BDOS    EQU     0005H           ; CP/M system call entry point
PRSTR   EQU     9               ; BDOS function 9: print a string ended by '$'

        ORG     0100H           ; CP/M loads .COM files at 0100H

START:  LD      DE,MSG          ; DE -> text to print
        LD      C,PRSTR         ; C = BDOS function number
        CALL    BDOS
        RET                     ; the CCP's stack is untouched: just return

MSG:    FCC     /Hello, world!/
        DB      13,10,'$'       ; CR, LF and the BDOS string terminator

        END     START
