        TITLE   'DUMP - hex dump of a CP/M file'
*
* cpm_dump.asm - DUMP for CP/M 2.2: shows a file in hexadecimal
* and as text, 16 bytes a line, through BDOS calls only.
*
*       A>DUMP NAME.TYP           offsets count from 0000
*       A>DUMP NAME.COM 100       offsets count from 0100H, the
*                                 address a .COM file loads at
*
* A key pressed on the console stops the dump.  At the end DUMP
* shows how many 128-byte records it read and the 16-bit sum of
* all their bytes (the 1AH filler of the last record included).
* The second argument arrives as the name field of the second FCB,
* which the CCP fills from the command line.
*
BOOT    EQU     0000H           ; warm start
BDOS    EQU     0005H           ; BDOS entry
FCB     EQU     005CH           ; first name from the command line
FCB2    EQU     006CH           ; second name: the start offset
CONIN   EQU     1               ; BDOS functions
CONOUT  EQU     2
PRSTR   EQU     9
CONST   EQU     11
OPENF   EQU     15
CLOSEF  EQU     16
READF   EQU     20
SETDMA  EQU     26
RECLEN  EQU     128D            ; bytes in a CP/M record
PERLIN  EQU     16              ; bytes in a line of the dump
CR      EQU     0DH
LF      EQU     0AH

        ORG     0100H

START:  LD      (OLD_SP),SP     ; return to the CCP on its own stack
        LD      SP,STACK
        LD      HL,VARS         ; clear the variables
        LD      B,VAREND-VARS
CLEAR:  LD      (HL),0
        INC     HL
        DJNZ    CLEAR
        LD      IX,FCB
        LD      A,(IX+1)
        CP      ' '
        JR      Z,USAGE         ; no file name
        CALL    GETOFS          ; before OPEN overwrites the second FCB
        JR      C,BADOFS
        XOR     A
        LD      (IX+12),A       ; extent 0
        LD      (IX+32),A       ; current record 0
        LD      DE,FCB
        LD      C,OPENF
        CALL    SYS
        INC     A               ; 0FFH: no such file
        JR      Z,NOFILE
        LD      DE,BUFFER
        LD      C,SETDMA
        CALL    SYS

NEXT:   LD      DE,FCB
        LD      C,READF
        CALL    SYS
        OR      A
        JR      NZ,ENDF         ; end of file
        LD      HL,(RECS)
        INC     HL
        LD      (RECS),HL
        LD      HL,BUFFER
        LD      B,RECLEN/PERLIN
NEXT1:  PUSH    BC
        CALL    DLINE
        POP     BC
        DJNZ    NEXT1
        LD      C,CONST         ; a key stops the dump
        CALL    SYS
        OR      A
        JR      Z,NEXT
        LD      C,CONIN         ; take the key away
        CALL    SYS
        LD      DE,MSGSTP
        CALL    PRINT

ENDF:   LD      DE,FCB
        LD      C,CLOSEF
        CALL    SYS
        LD      DE,MSGREC
        CALL    PRINT
        LD      HL,(RECS)
        CALL    PDEC
        LD      DE,MSGSUM
        CALL    PRINT
        LD      HL,(SUM)
        CALL    PHEX4
        CALL    CRLF
EXIT:   LD      SP,(OLD_SP)
        RET

USAGE:  LD      DE,MSGUSE
        JR      FAIL
NOFILE: LD      DE,MSGNOF
        JR      FAIL
BADOFS: LD      DE,MSGOFS
FAIL:   CALL    PRINT
        JR      EXIT

        PAGE
* DLINE: one line of the dump for the PERLIN bytes at HL: offset,
* bytes in hex, bytes as characters.  HL moves on to the next
* line; OFFSET and SUM are brought up to date.
DLINE:  PUSH    HL
        LD      HL,(OFFSET)
        CALL    PHEX4
        LD      DE,PERLIN
        ADD     HL,DE
        LD      (OFFSET),HL
        LD      A,':'
        CALL    PUTC
        POP     HL
        PUSH    HL
        LD      B,PERLIN
DL.HEX: CALL    PSPACE
        LD      A,(HL)
        CALL    PHEX2
        LD      E,(HL)          ; SUM = SUM + byte
        LD      D,0
        PUSH    HL
        LD      HL,(SUM)
        ADD     HL,DE
        LD      (SUM),HL
        POP     HL
        INC     HL
        DJNZ    DL.HEX
        POP     HL
        CALL    PSPACE
        CALL    PSPACE
        LD      B,PERLIN
DL.CHR: LD      A,(HL)
        CP      ' '
        JR      C,DL.DOT
        CP      $7F
        JR      C,DL.PUT
DL.DOT: LD      A,'.'           ; control characters and bytes 7FH up
DL.PUT: CALL    PUTC
        INC     HL
        DJNZ    DL.CHR
        JP      CRLF

* GETOFS: read the start offset, up to four hex digits, from the
* name field of the second FCB into OFFSET.  Each digit is shifted
* into the big-endian OFSBUF with two RLDs.  Carry: a bad digit.
GETOFS: LD      HL,FCB2+1
        LD      B,8             ; length of the name field
GETOF1: LD      A,(HL)
        CP      ' '
        JR      Z,GETOF2        ; the name ends at its first blank
        CALL    HEXDIG
        RET     C
        PUSH    HL
        LD      HL,OFSBUF+1
        RLD                     ; low byte: the digit in, its top out
        DEC     HL
        RLD                     ; high byte: that top digit in
        POP     HL
        INC     HL
        DJNZ    GETOF1
GETOF2: LD      A,(OFSBUF)
        LD      H,A
        LD      A,(OFSBUF+1)
        LD      L,A
        LD      (OFFSET),HL
        OR      A
        RET

* HEXDIG: A = value of the hex digit in A; carry when it is none
HEXDIG: SUB     '0'
        RET     C
        CP      10
        CCF
        RET     NC              ; 0..9
        SUB     'A'-'0'-10
        CP      10
        RET     C               ; between '9' and 'A'
        CP      16
        CCF
        RET                     ; A..F, or carry above F

        PAGE
* Console output.  SYS calls the BDOS and keeps IX and IY, which
* the BDOS of some systems changes; PUTC keeps BC, DE and HL.
SYS:    PUSH    IX
        PUSH    IY
        CALL    BDOS
        POP     IY
        POP     IX
        RET

PUTC:   PUSH    BC
        PUSH    DE
        PUSH    HL
        LD      E,A
        LD      C,CONOUT
        CALL    SYS
        POP     HL
        POP     DE
        POP     BC
        RET

* PRINT: the '$'-terminated string at DE
PRINT:  PUSH    BC
        PUSH    HL
        LD      C,PRSTR
        CALL    SYS
        POP     HL
        POP     BC
        RET

CRLF:   LD      A,CR
        CALL    PUTC
        LD      A,LF
        JR      PUTC

PSPACE: LD      A,' '
        JR      PUTC

* PHEX4: HL in hex.  PHEX2: A in hex.
PHEX4:  LD      A,H
        CALL    PHEX2
        LD      A,L
PHEX2:  PUSH    AF
        RLCA                    ; high digit first
        RLCA
        RLCA
        RLCA
        CALL    PHEX1
        POP     AF
PHEX1:  AND     %00001111
        ADD     A,'0'
        CP      '9'+1
        JR      C,PUTC
        ADD     A,'A'-'0'-10
        JR      PUTC

* PDEC: HL in decimal, without leading zeros; subtracts each power
* of ten for as long as it goes.
PDEC:   PUSH    IX
        LD      IX,POW10
        LD      B,5
        LD      C,0             ; bit 0: a digit has been written
PDEC1:  LD      E,(IX+0)
        LD      D,(IX+1)
        LD      A,'0'-1
PDEC2:  INC     A
        OR      A
        SBC     HL,DE
        JR      NC,PDEC2
        ADD     HL,DE           ; one too many
        INC     IX
        INC     IX
        CP      '0'
        JR      NZ,PDEC3
        BIT     0,C
        JR      NZ,PDEC3
        LD      D,A
        LD      A,B
        DEC     A               ; the last digit is always written
        LD      A,D
        JR      NZ,PDEC4
PDEC3:  SET     0,C
        CALL    PUTC
PDEC4:  DJNZ    PDEC1
        POP     IX
        RET

POW10:  DW      10000,1000,100,10,1

        PAGE
MSGUSE: FCC     'usage: DUMP name.typ [offset]'
        DB      CR,LF,'$'
MSGNOF: FCC     /no such file/
        DB      CR,LF,'$'
MSGOFS: STR     "the offset must be a hex number"
        DB      CR,LF,'$'
MSGSTP: DB      CR,LF
        STR     '*** stopped'
        DB      CR,LF,'$'
MSGREC: FCC     'records: $'
MSGSUM: FCC     ', sum: $'

* Variables, cleared by START
VARS:
OFFSET: DS      2               ; offset shown on the next line
OFSBUF: DS      2               ; offset as typed, high byte first
RECS:   DS      2               ; records read
SUM:    DS      2               ; sum of the bytes read
VAREND:
OLD_SP: DS      2               ; the CCP's stack pointer
BUFFER: DS      RECLEN          ; DMA buffer of one record
        DS      64
STACK:

        END     START
