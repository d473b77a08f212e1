        TITLE   'MATHLIB - integer, BCD and string routines'
*
* mathlib.asm - a small Z80 library of 16-bit arithmetic, packed
* BCD and string routines, and a test driver that runs every
* routine against known answers.
*
* Running it: load the object file (origin 0100H) into a machine
* or emulator with RAM everywhere and start it at MAIN (0100H).
* The driver writes one report line per check to output port 1
* and stops on a HALT.  Memory then holds
*
*       0FF00H  number of failed checks (0 when all passed)
*       0FF01H  number of checks run
*       0FF02H  0A5H, written just before the HALT
*
* so that a harness can judge the run without reading the text.
*
* Conventions: each routine names what it takes and returns; any
* other register may be destroyed, except IX and IY: no routine
* changes them (the test driver keeps its table pointer in IY).
*
RESULT  EQU     0FF00H          ; failed checks
NCHECK  EQU     0FF01H          ; checks run
DONE    EQU     0FF02H          ; completion mark
MAGIC   EQU     0A5H
OUTP    EQU     1               ; output port of the report
CR      EQU     0DH
LF      EQU     0AH

        ORG     0100H

* The driver walks the table TESTS.  A row names a routine, the
* values to load into HL, DE and BC, and the value HL must have
* when the routine returns; the name of the check follows.
MAIN:   LD      SP,STACK
        XOR     A
        LD      (RESULT),A
        LD      (NCHECK),A
        LD      (DONE),A
        CALL    PRINTI
        FCCZ    'MATHLIB self-test'
        CALL    CRLF
        LD      IY,TESTS
MAIN1:  LD      L,(IY+0)        ; routine, 0 ends the table
        LD      H,(IY+1)
        LD      A,H
        OR      L
        JR      Z,MAIN2
        LD      DE,MAINR
        PUSH    DE              ; the routine returns to MAINR
        PUSH    HL
        LD      L,(IY+2)
        LD      H,(IY+3)
        LD      E,(IY+4)
        LD      D,(IY+5)
        LD      C,(IY+6)
        LD      B,(IY+7)
        RET                     ; enter the routine
MAINR:  LD      E,(IY+8)        ; expected value
        LD      D,(IY+9)
        CALL    CHECK           ; moves IY to the next row
        JR      MAIN1
MAIN2:  CALL    PRINTI
        FCCZ    'checks: '
        LD      A,(NCHECK)
        CALL    PUTDA
        CALL    PRINTI
        FCCZ    ', failed: '
        LD      A,(RESULT)
        CALL    PUTDA
        CALL    CRLF
        LD      A,(RESULT)
        OR      A
        LD      HL,TXTPAS
        JR      Z,MAIN3
        LD      HL,TXTFAI
MAIN3:  CALL    PUTS
        CALL    CRLF
        LD      A,MAGIC
        LD      (DONE),A
        HALT

* CHECK: count one check; HL = result, DE = expected value, IY
* -> row.  Writes "ok   n name" or "FAIL n name got xxxx want yyyy".
CHECK:  LD      (GOT),HL
        LD      (WANT),DE
        LD      HL,NCHECK
        INC     (HL)
        LD      HL,(GOT)
        OR      A
        SBC     HL,DE
        LD      HL,TXTOK
        JR      Z,CHECK1
        LD      HL,RESULT
        INC     (HL)
        LD      HL,TXTBAD
CHECK1: CALL    PUTS
        LD      A,(NCHECK)
        CALL    PUTDA
        LD      A,' '
        CALL    PUTC
        LD      DE,10           ; the name follows the five words
        ADD     IY,DE
        PUSH    IY
        POP     HL
        CALL    PUTS            ; HL stops on the zero
        INC     HL
        PUSH    HL
        POP     IY              ; IY -> next row
        LD      HL,(GOT)
        LD      DE,(WANT)
        OR      A
        SBC     HL,DE
        JR      Z,CRLF
        CALL    PRINTI
        FCCZ    ' got '
        LD      HL,(GOT)
        CALL    PUTHX4
        CALL    PRINTI
        FCCZ    ' want '
        LD      HL,(WANT)
        CALL    PUTHX4
*       falls through to CRLF

* Report output: CRLF, PUTC (A), PUTS (zero-terminated at HL, HL
* left on the zero), PRINTI (the string after the CALL), PUTHX4
* (HL in hex), PUTHX2 (A in hex), PUTDA (A in decimal), PUTDEC (HL)
CRLF:   LD      A,CR
        CALL    PUTC
        LD      A,LF
PUTC:   OUT     (OUTP),A
        RET
PUTS:   LD      A,(HL)
        OR      A
        RET     Z
        CALL    PUTC
        INC     HL
        JR      PUTS
PRINTI: EX      (SP),HL
        CALL    PUTS
        INC     HL              ; step over the zero
        EX      (SP),HL         ; and return behind it
        RET
PUTHX4: LD      A,H
        CALL    PUTHX2
        LD      A,L
PUTHX2: PUSH    AF
        RRCA
        RRCA
        RRCA
        RRCA
        CALL    PUTNIB
        POP     AF
PUTNIB: AND     0FH
        ADD     A,90H           ; 90..99 or 9A..9F
        DAA                     ; 90..99, or 00..05 with carry
        ADC     A,40H
        DAA                     ; '0'..'9' or 'A'..'F'
        JR      PUTC
PUTDA:  LD      L,A
        LD      H,0
PUTDEC: LD      DE,DECBUF
        CALL    UTOA
        LD      HL,DECBUF
        JR      PUTS

TXTOK:  STRZ    'ok   '
TXTBAD: STRZ    'FAIL '
TXTPAS: STRZ    'PASS'
TXTFAI: STRZ    'FAIL'

        PAGE
* Adapters between the table's HL, DE, BC and a routine's own
* registers.  Each leaves the value to check in HL.
MULHI:  CALL    MUL16           ; high word of BC * DE
        EX      DE,HL
        RET
DIVQ:   CALL    DIV16           ; quotient of BC / DE
        LD      H,B
        LD      L,C
        RET
DIVZ:   CALL    DIV16           ; carry as 0 or 0FFFFH
        SBC     HL,HL
        RET
BCDTOP: CALL    BIN2BCD         ; top digit of HL in BCD
        LD      A,(BCDBUF)
        JR      ATOHL
BCDLOW: CALL    BIN2BCD         ; low four digits of HL in BCD
        LD      HL,BCDBUF+1
*       falls through to GETBE
GETBE:  LD      A,(HL)          ; HL = the big-endian word at HL
        INC     HL
        LD      L,(HL)
        LD      H,A
        RET
XX10:   PUSH    DE              ; copy BC bytes from HL to DE,
        PUSH    BC              ; multiply them by ten,
        LDIR                    ; return the digit shifted out
        POP     BC
        POP     HL
        LD      B,C
        CALL    BCDX10
        JR      ATOHL
XD10:   LD      B,C             ; divide by ten, return the remainder
        CALL    BCDD10
        JR      ATOHL
XBADD:  LD      B,C             ; BCD add, carry as 0 or 0FFFFH
        CALL    BCDADD
        SBC     HL,HL
        RET
XLEN:   CALL    STRLEN
        LD      H,B
        LD      L,C
        RET
XCPY:   PUSH    HL              ; copy, then compare the copy
        PUSH    DE
        CALL    STRCPY
        POP     HL
        POP     DE
        JR      CMPRES
XUPR:   CALL    STRUPR          ; keeps HL and DE
        JR      CMPRES
XREV:   PUSH    DE
        CALL    STRREV
        POP     DE
        JR      CMPRES
XUTOA:  PUSH    BC              ; convert, compare with the text at BC
        PUSH    DE
        CALL    UTOA
        POP     HL
        POP     DE
*       falls through to CMPRES
CMPRES: CALL    STRCMP          ; HL = -1, 0 or 1
        LD      HL,0
        RET     Z
        LD      HL,1
        RET     NC
        LD      HL,-1
        RET
XSQRT:  CALL    SQRT16
        JR      ATOHL
XFIBLO: LD      B,L
        JP      FIB32
XFIBHI: LD      B,L
        CALL    FIB32
        EXX
        PUSH    HL
        EXX
        POP     HL
        RET
XNEG8:  LD      A,L
        NEG
        JR      ATOHL
XPOP:   CALL    POPCNT
        JR      ATOHL
XPAR:   LD      A,L
        JP      PARITY
XREVB:  LD      A,L
        CALL    BITREV
ATOHL:  LD      L,A
        LD      H,0
        RET

        PAGE
* MUL16: DE:HL = BC * DE, the full 32-bit unsigned product.  The
* multiplier leaves DE at the top as the product grows in below.
MUL16:  LD      HL,0
        LD      A,16
MUL1:   ADD     HL,HL           ; shift DE:HL left by one
        EX      DE,HL
        ADC     HL,HL           ; carry = next multiplier bit
        EX      DE,HL
        JR      NC,MUL2
        ADD     HL,BC
        JR      NC,MUL2
        INC     DE
MUL2:   DEC     A
        JR      NZ,MUL1
        RET

* DIV16: BC = BC / DE, HL = BC mod DE, carry clear; carry set and
* BC unchanged when DE is 0.
DIV16:  LD      A,D
        OR      E
        SCF
        RET     Z
        LD      HL,0
        LD      A,16
DIV1:   SLA     C               ; dividend out at the top of BC,
        RL      B               ; quotient bits in at the bottom
        ADC     HL,HL           ; no carry: HL held 15 bits at most
        SBC     HL,DE
        JR      C,DIV2
        INC     C               ; it went: quotient bit 1
        JR      DIV3
DIV2:   ADD     HL,DE           ; it did not: restore
DIV3:   DEC     A
        JR      NZ,DIV1
        OR      A
        RET

* SQRT16: A = integer square root of HL: count the odd numbers
* 1, 3, 5, ... that can be taken away.
SQRT16: LD      DE,1
        XOR     A               ; carry clear for the first SBC
SQRT1:  SBC     HL,DE
        RET     C
        INC     A
        INC     DE
        INC     DE
        JR      SQRT1

* ABS16: HL = |HL| (signed).  NEG16: HL = -HL.
ABS16:  BIT     7,H
        RET     Z
NEG16:  XOR     A
        SUB     L
        LD      L,A
        SBC     A,A             ; 0 or 0FFH: the borrow
        SUB     H
        LD      H,A
        RET

* ASR16: HL = HL / 2, signed
ASR16:  SRA     H
        RR      L
        RET

* FIB32: Fibonacci number F(B), B from 1 to 47, in 32 bits: low
* word in HL, high word in HL' of the alternate register set.
FIB32:  LD      HL,1            ; F(1)
        LD      DE,0            ; F(0)
        EXX
        LD      HL,0
        LD      DE,0
        EXX
        DEC     B
        RET     Z
FIB1:   PUSH    HL
        ADD     HL,DE           ; low word of the next number
        POP     DE              ; the current one becomes the previous
        EXX
        PUSH    HL
        ADC     HL,DE           ; high word, with the carry
        POP     DE
        EXX
        DJNZ    FIB1
        RET

* POPCNT: A = number of 1 bits in HL
POPCNT: XOR     A
        LD      B,16
POP1:   SRL     H
        RR      L
        ADC     A,0
        DJNZ    POP1
        RET

* PARITY: HL = 1 when A has an odd number of 1 bits, else 0
PARITY: LD      HL,0
        AND     A               ; P/V set: even parity
        RET     PE
        INC     HL
        RET

* BITREV: A = the bits of A in reverse order
BITREV: LD      C,A
        LD      B,8
BITR1:  RR      C
        RLA
        DJNZ    BITR1
        RET

* CRC16: HL = CRC-16/XMODEM (polynomial 1021H, start 0) of the BC
* bytes at DE
CRC16:  LD      HL,0
CRC1:   LD      A,B
        OR      C
        RET     Z
        LD      A,(DE)
        INC     DE
        XOR     H
        LD      H,A
        PUSH    BC
        LD      B,8
CRC2:   ADD     HL,HL
        JR      NC,CRC3
        LD      A,H
        XOR     10H
        LD      H,A
        LD      A,L
        XOR     21H
        LD      L,A
CRC3:   DJNZ    CRC2
        POP     BC
        DEC     BC
        JR      CRC1

        PAGE
* Packed BCD: two digits a byte, most significant byte first.

* BIN2BCD: HL as five BCD digits in BCDBUF (3 bytes): shift HL out
* at the top and double the BCD number with ADC A,A and DAA.
BIN2BCD:
        PUSH    IX
        PUSH    BC
        LD      IX,BCDBUF
        XOR     A
        LD      (IX+0),A
        LD      (IX+1),A
        LD      (IX+2),A
        LD      B,16
B2B1:   ADD     HL,HL           ; next bit of HL into the carry
        LD      A,(IX+2)
        ADC     A,A
        DAA
        LD      (IX+2),A
        LD      A,(IX+1)
        ADC     A,A
        DAA
        LD      (IX+1),A
        LD      A,(IX+0)
        ADC     A,A
        DAA
        LD      (IX+0),A
        DJNZ    B2B1
        POP     BC
        POP     IX
        RET

* BCDADD: add the B-byte number at HL to the one at DE; carry set
* when the sum overflows.
BCDADD: PUSH    BC
        LD      C,B
        LD      B,0
        DEC     C
        ADD     HL,BC           ; HL -> least significant byte
        EX      DE,HL
        ADD     HL,BC
        EX      DE,HL           ; DE -> least significant byte
        POP     BC
        OR      A
BCDA1:  LD      A,(DE)
        ADC     A,(HL)
        DAA
        LD      (DE),A
        DEC     HL
        DEC     DE
        DJNZ    BCDA1
        RET

* BCDX10: multiply the B-byte number at HL by ten; A = the digit
* shifted out at the top.
BCDX10: LD      C,B
        PUSH    BC
        LD      B,0
        DEC     C
        ADD     HL,BC           ; start at the least significant byte
        POP     BC
        XOR     A
BCDX1:  RLD                     ; digit in from A, digit out to A
        DEC     HL
        DJNZ    BCDX1
        RET

* BCDD10: divide the B-byte number at HL by ten; A = the digit
* shifted out at the bottom.
BCDD10: XOR     A
BCDD1:  RRD
        INC     HL
        DJNZ    BCDD1
        RET

* UTOA: HL as a zero-terminated decimal string at DE
UTOA:   PUSH    DE
        CALL    BIN2BCD
        POP     DE
        LD      HL,BCDBUF
        LD      B,3
        LD      C,0             ; bit 0: a digit has been written
UTOA1:  LD      A,(HL)
        RRCA
        RRCA
        RRCA
        RRCA
        CALL    UTOAD
        LD      A,(HL)
        CALL    UTOAD
        INC     HL
        DJNZ    UTOA1
        BIT     0,C
        JR      NZ,UTOA2
        LD      A,'0'           ; the number 0 itself
        LD      (DE),A
        INC     DE
UTOA2:  XOR     A
        LD      (DE),A
        RET
UTOAD:  AND     0FH             ; one digit, leading zeros dropped
        JR      NZ,UTOAD1
        BIT     0,C
        RET     Z
UTOAD1: SET     0,C
        ADD     A,'0'
        LD      (DE),A
        INC     DE
        RET

* ATOU: HL = the decimal number at DE; DE stops on the first
* character that is not a digit.
ATOU:   LD      HL,0
ATOU1:  LD      A,(DE)
        SUB     '0'
        CP      10
        RET     NC
        LD      B,H
        LD      C,L
        ADD     HL,HL
        ADD     HL,HL
        ADD     HL,BC
        ADD     HL,HL           ; HL * 10
        LD      C,A
        LD      B,0
        ADD     HL,BC
        INC     DE
        JR      ATOU1

        PAGE
* Zero-terminated strings.

* STRLEN: BC = length of the string at HL; HL is kept
STRLEN: PUSH    HL
        XOR     A
        LD      B,A
        LD      C,A
        CPIR                    ; BC = -(length + 1)
        LD      A,B
        CPL
        LD      B,A
        LD      A,C
        CPL
        LD      C,A
        POP     HL
        RET

* STRCMP: compare the strings at HL and DE: Z when equal, else C
* when the one at HL sorts first.
STRCMP: LD      A,(HL)
        EX      DE,HL
        CP      (HL)
        EX      DE,HL
        RET     NZ
        OR      A
        RET     Z
        INC     HL
        INC     DE
        JR      STRCMP

* STRCPY: copy the string at HL, terminator included, to DE
STRCPY: CALL    STRLEN
        INC     BC
        LDIR
        RET

* STRUPR: capitalise the string at HL; HL and DE are kept
STRUPR: PUSH    HL
STRU1:  LD      A,(HL)
        OR      A
        JR      Z,STRU3
        CP      'a'
        JR      C,STRU2
        CP      'z'+1
        JR      NC,STRU2
        RES     5,(HL)
STRU2:  INC     HL
        JR      STRU1
STRU3:  POP     HL
        RET

* STRREV: reverse the string at HL in place; HL is kept
STRREV: PUSH    HL
        CALL    STRLEN
        LD      A,B
        OR      C
        JR      Z,STRR2
        LD      D,H
        LD      E,L
        EX      DE,HL
        ADD     HL,BC
        DEC     HL
        EX      DE,HL           ; DE -> last character
STRR1:  LD      A,(DE)
        LD      C,(HL)
        LD      (HL),A
        LD      A,C
        LD      (DE),A
        INC     HL
        DEC     DE
        PUSH    HL
        OR      A
        SBC     HL,DE
        POP     HL
        JR      C,STRR1         ; until the two ends meet
STRR2:  POP     HL
        RET

        PAGE
* The checks: routine, HL, DE, BC, expected HL; then the name.
TESTS:  DW      MULHI,0,1234H,5678H,0626H
        FCCZ    'mul16 1234H*5678H high'
        FDB     MUL16,0,1234H,5678H,0060H
        FCCZ    'mul16 1234H*5678H low'
        FDB     MULHI,0,0FFFFH,0FFFFH,0FFFEH
        FCCZ    'mul16 FFFFH*FFFFH high'
        FDB     MUL16,0,0FFFFH,0FFFFH,0001H
        FCCZ    'mul16 FFFFH*FFFFH low'
        FDB     MULHI,0,300,300,1
        FCCZ    'mul16 300*300 high'
        FDB     MUL16,0,300,300,5F90H
        FCCZ    'mul16 300*300 low'
        FDB     DIVQ,0,7,1000,142
        FCCZ    'div16 1000/7'
        FDB     DIV16,0,7,1000,6
        FCCZ    'div16 1000 mod 7'
        FDB     DIVQ,0,255,65535,257
        FCCZ    'div16 65535/255'
        FDB     DIVQ,0,39999,40000,1
        FCCZ    'div16 40000/39999'
        FDB     DIV16,0,12345,54321,4941
        FCCZ    'div16 54321 mod 12345'
        FDB     DIVZ,0,0,1234,0FFFFH
        FCCZ    'div16 by zero sets carry'
        FDB     BCDTOP,65535,0,0,6
        FCCZ    'bin2bcd 65535 top digit'
        FDB     BCDLOW,65535,0,0,5535H
        FCCZ    'bin2bcd 65535 low digits'
        FDB     BCDLOW,40961,0,0,0961H
        FCCZ    'bin2bcd 40961 low digits'
        FDB     XX10,BCDX,WORK,3,9
        FCCZ    'bcdx10 digit out'
        FDB     GETBE,WORK,0,0,8765H
        FCCZ    'bcdx10 result'
        FDB     XD10,WORK,0,3,0
        FCCZ    'bcdd10 remainder'
        FDB     GETBE,WORK+1,0,0,7654H
        FCCZ    'bcdd10 result'
        FDB     XBADD,BCD1,BCD999,2,0
        FCCZ    'bcdadd 0999+0001 carry'
        FDB     GETBE,BCD999,0,0,1000H
        FCCZ    'bcdadd 0999+0001 sum'
        FDB     XBADD,BCD1,BCD9K,2,0FFFFH
        FCCZ    'bcdadd 9999+0001 carry'
        DW      XLEN,SEMPTY,0,0,0
        STRZ    'strlen empty'
        DW      XLEN,SHELLO,0,0,12
        STRZ    'strlen hello'
        DW      CMPRES,SABC,SABD,0,-1
        STRZ    'strcmp ABC ABD'
        DW      CMPRES,SABC,SABC2,0,0
        STRZ    'strcmp ABC ABC'
        DW      CMPRES,SABCD,SABC,0,1
        STRZ    'strcmp ABCD ABC'
        DW      XCPY,SHELLO,STRBUF,0,0
        STRZ    'strcpy'
        DW      XUPR,STRBUF,SUPPER,0,0
        STRZ    'strupr'
        DW      XREV,STRBUF,SREV,0,0
        STRZ    'strrev'
        DW      XUTOA,40961,STRBUF,SNUM1,0
        STRZ    'utoa 40961'
        DW      XUTOA,0,STRBUF,SZERO,0
        STRZ    'utoa 0'
        DW      ATOU,0,SNUM2,0,65535
        STRZ    'atou 65535'
        DW      ATOU,0,SNUM3,0,12
        STRZ    'atou stops at a letter'
        DW      CRC16,0,CRCDAT,CRCEND-CRCDAT,31C3H
        STRZ    'crc16 check value'
        DW      XSQRT,0,0,0,0
        STRZ    'sqrt16 0'
        DW      XSQRT,16,0,0,4
        STRZ    'sqrt16 16'
        DW      XSQRT,65535T,0,0,255D
        STRZ    'sqrt16 65535'
        DW      XFIBLO,40,0,0,$7ECB
        STRZ    'fib32 40 low word'
        DW      XFIBHI,40,0,0,0619H
        STRZ    'fib32 40 high word'
        DW      NEG16,1,0,0,0FFFFH
        STRZ    'neg16 1'
        DW      ABS16,-300,0,0,300
        STRZ    'abs16 -300'
        DW      XNEG8,5,0,0,373Q
        STRZ    'neg 5'
        DW      ASR16,-6,0,0,-3
        STRZ    'asr16 -6'
        DW      XPOP,%1111000011110001,0,0,9
        STRZ    'popcnt F0F1H'
        DW      XPAR,@7,0,0,1
        STRZ    'parity 07H'
        DW      XREVB,10110100B,0,0,00101101B
        STRZ    'bitrev B4H'
        DW      0

* Test data.  The BCD numbers are written with DRW/RDB, which put
* the high byte first: the digits then lie in memory as they read.
BCDX:   FCB     98H,76H,54H
BCD1:   RDB     0001H
BCD999: DRW     0999H
BCD9K:  RDB     9999H
CRCDAT: STR     '123456789'
CRCEND:
SHELLO: FCCZ    'hello, world'
SUPPER: FCCZ    'HELLO, WORLD'
SREV:   FCCZ    'DLROW ,OLLEH'
SABC:   FCCZ    'ABC'
SABC2:  FCCZ    'ABC'
SABD:   FCCZ    'ABD'
SABCD:  FCCZ    'ABCD'
SEMPTY: DB      0
SZERO:  FCCZ    '0'
SNUM1:  FCCZ    '40961'
SNUM2:  FCCZ    '65535'
SNUM3:  FCCZ    '12ab'

* Variables
GOT:    DS      2               ; CHECK: result
WANT:   RMB     2               ; CHECK: expected value
BCDBUF: DS      3               ; BIN2BCD result
WORK:   RMB     3               ; scratch BCD number
STRBUF: DS      32              ; scratch string
DECBUF: RMB     8               ; PUTDEC digits
        DS      128
STACK:

        END     MAIN
