        TITLE   'ZMON - a small Z80 ROM monitor'
*
* monitor.asm - a ROM monitor for a Z80 board with a polled serial
* port.  It sits at address 0, owns the restart vectors, counts
* timer interrupts in mode 1 and reads commands from the serial
* line.  Numbers are hexadecimal; arguments are separated by blanks.
*
*       D addr [n]      dump n bytes (default 80H)
*       E addr b ...    enter bytes
*       F addr n b      fill n bytes with b
*       M from to n     move n bytes (overlapping areas are safe)
*       S addr n b      search n bytes for b
*       C addr n        16-bit sum of n bytes
*       G addr          call a program; its RET comes back here
*       I port          read a port
*       O port b        write a port
*       R               registers saved at the last breakpoint
*       X               resume after the breakpoint
*       T               timer ticks counted so far
*       H or ?          list the commands
*
* A program stops at a breakpoint by executing RST 28H (byte EFH).
*
* Services for programs: RST 08H writes A, RST 10H reads a
* character into A, RST 18H writes the string at HL (its last byte
* has bit 7 set), RST 20H starts a new line.
*
SIOST   EQU     00H             ; serial status port
SIODAT  EQU     01H             ; serial data port
SIOCTL  EQU     02H             ; serial chip control port
RXRDY   EQU     0               ; status bit: a character has arrived
TXRDY   EQU     1               ; status bit: the transmitter is free
CR      EQU     0DH
LF      EQU     0AH
BS      EQU     10Q             ; control characters in octal
DEL     EQU     177O
LINLEN  EQU     72              ; longest command line
RAM     EQU     0FE00H          ; variables and stack

        ORG     0000H           ; reset
RESET:  DI
        LD      SP,STACK
        JP      COLD

        ORG     0008H           ; RST 08H: write the character in A
        JP      PUTCH
        ORG     0010H           ; RST 10H: read a character into A
        JP      GETCH
        ORG     0018H           ; RST 18H: write the string at HL
        JP      PUTSTR
        ORG     0020H           ; RST 20H: new line
        JP      NEWLIN
        ORG     0028H           ; RST 28H: breakpoint
        JP      BREAK
        ORG     0030H           ; RST 30H: not used, restarts the monitor
        JP      RESET

        ORG     0038H           ; mode 1 interrupt: timer tick
TICK:   EX      AF,AF'          ; the alternate registers belong to
        EXX                     ; this handler alone
        LD      HL,(TICKS)
        INC     HL
        LD      (TICKS),HL
        EXX
        EX      AF,AF'
        EI
        RETI

        ORG     0066H           ; non-maskable interrupt: ignored
        RETN

* Cold start: set up the serial chip, clear the variables, enable
* the timer interrupt.
COLD:   LD      HL,SIOINI
        LD      B,SIOLEN
        LD      C,SIOCTL
        OTIR
        LD      HL,LINBUF
        LD      DE,LINBUF+1
        LD      BC,VAREND-LINBUF-1
        LD      (HL),0
        LDIR
        IM      1
        EI
        LD      HL,BANNER
        RST     18H
        RST     20H

* Command loop: every command starts on a fresh stack and ends by
* jumping back to WARM.
WARM:   LD      SP,STACK
        LD      A,'>'
        RST     08H
        CALL    GETLIN
        LD      DE,LINBUF
        CALL    SKIPBL
        OR      A
        JR      Z,WARM          ; empty line
        INC     DE
        CP      '?'
        JR      NZ,WARM1
        LD      A,'H'
WARM1:  SUB     'A'
        JR      C,ERROR
        CP      'Z'-'A'+1
        JR      NC,ERROR
        ADD     A,A             ; two bytes a table entry
        LD      C,A
        LD      B,0
        LD      HL,CMDTAB
        ADD     HL,BC
        LD      A,(HL)
        INC     HL
        LD      H,(HL)
        LD      L,A
        JP      (HL)
ERROR:  LD      A,'?'
        RST     08H
        RST     20H
        JR      WARM

* Register values for the serial chip: channel reset, clock x16
* with one stop bit, receiver and transmitter on with 8 data bits
SIOINI: DB      18H
        DB      04H,44H
        DB      03H,0C1H
        DB      05H,68H
SIOLEN  EQU     $-SIOINI

* One entry for each letter A to Z
CMDTAB: DW      ERROR,ERROR,CMDCHK,CMDDMP       ; A B C D
        DW      CMDENT,CMDFIL,CMDGO,CMDHLP      ; E F G H
        DW      CMDIN,ERROR,ERROR,ERROR         ; I J K L
        DW      CMDMOV,ERROR,CMDOUT,ERROR       ; M N O P
        DW      ERROR,CMDREG,CMDSRC,CMDTIM      ; Q R S T
        DW      ERROR,ERROR,ERROR,CMDRES        ; U V W X
        DW      ERROR,ERROR                     ; Y Z

        PAGE
* D addr [n]: 16 bytes a line, in hex and as characters
CMDDMP: CALL    ARG
        PUSH    HL
        CALL    RDHEX
        JR      NC,DUMP1
        LD      HL,80H          ; no count given
DUMP1:  LD      B,H
        LD      C,L
        POP     HL
DUMP2:  CALL    PRHEX4
        LD      A,':'
        RST     08H
        PUSH    HL
        POP     IX              ; IX -> first byte of the line
        LD      E,16
DUMP3:  CALL    PRSPC
        LD      A,(HL)
        CALL    PRHEX2
        INC     HL
        DEC     E
        JR      NZ,DUMP3
        CALL    PRSPC
        CALL    PRSPC
        LD      E,16
DUMP4:  LD      A,(IX+0)
        CP      ' '
        JR      C,DUMP5
        CP      DEL
        JR      C,DUMP6
DUMP5:  LD      A,'.'           ; not printable
DUMP6:  RST     08H
        INC     IX
        DEC     E
        JR      NZ,DUMP4
        RST     20H
        LD      A,C             ; BC = BC - 16; stop at 0 or below
        SUB     16
        LD      C,A
        LD      A,B
        SBC     A,0
        LD      B,A
        JR      C,DUMP7
        OR      C
        JR      NZ,DUMP2
DUMP7:  JP      WARM

* E addr b ...: store bytes until the line ends
CMDENT: CALL    ARG
ENT1:   PUSH    HL
        CALL    RDHEX
        LD      A,L
        POP     HL
        JP      C,WARM
        LD      (HL),A
        INC     HL
        JR      ENT1

* F addr n b: store b, then let LDIR copy it along
CMDFIL: CALL    ARG
        PUSH    HL
        CALL    ARG
        PUSH    HL
        CALL    ARG
        LD      E,L
        POP     BC
        POP     HL
        LD      A,B
        OR      C
        JR      Z,FILL1
        LD      (HL),E
        DEC     BC
        LD      A,B
        OR      C
        JR      Z,FILL1
        LD      D,H
        LD      E,L
        INC     DE
        LDIR
FILL1:  JP      WARM

* M from to n: LDIR when moving down, LDDR from the end when up
CMDMOV: CALL    ARG
        PUSH    HL
        CALL    ARG
        PUSH    HL
        CALL    ARG
        LD      B,H
        LD      C,L
        POP     DE
        POP     HL
        LD      A,B
        OR      C
        JR      Z,MOV2
        PUSH    HL
        OR      A
        SBC     HL,DE
        POP     HL
        JR      C,MOV1
        LDIR
        JR      MOV2
MOV1:   ADD     HL,BC
        DEC     HL
        EX      DE,HL
        ADD     HL,BC
        DEC     HL
        EX      DE,HL
        LDDR
MOV2:   JP      WARM

* S addr n b: the address of every match
CMDSRC: CALL    ARG
        PUSH    HL
        CALL    ARG
        PUSH    HL
        CALL    ARG
        LD      D,L             ; D = byte sought
        LD      E,0             ; E = matches
        POP     BC
        POP     HL
SRC1:   LD      A,B
        OR      C
        JR      Z,SRC2
        LD      A,D
        CPIR
        JR      NZ,SRC2
        DEC     HL
        CALL    PRHEX4
        CALL    PRSPC
        INC     HL
        INC     E
        JR      SRC1
SRC2:   LD      A,E
        OR      A
        JR      NZ,SRC3
        LD      HL,NOTFND
        RST     18H
SRC3:   RST     20H
        JP      WARM

        PAGE
* C addr n: sum of the bytes, modulo 10000H
CMDCHK: CALL    ARG
        PUSH    HL
        CALL    ARG
        LD      B,H
        LD      C,L
        POP     IX
        LD      HL,0
CHK1:   LD      A,B
        OR      C
        JR      Z,CHK2
        LD      A,L
        ADD     A,(IX+0)
        LD      L,A
        LD      A,H
        ADC     A,0
        LD      H,A
        INC     IX
        DEC     BC
        JR      CHK1
CHK2:   CALL    PRHEX4
        RST     20H
        JP      WARM

* G addr: call the program on its own stack, with WARM as its
* return address.  The monitor's stack is left alone, so that a
* breakpoint can be resumed after other commands.
CMDGO:  CALL    ARG
        LD      SP,USTACK
        LD      DE,WARM
        PUSH    DE
        PUSH    HL
        POP     IY
        JP      (IY)

* I port / O port b
CMDIN:  CALL    ARG
        LD      C,L
        IN      A,(C)
        CALL    PRHEX2
        RST     20H
        JP      WARM
CMDOUT: CALL    ARG
        PUSH    HL
        CALL    ARG
        LD      A,L
        POP     BC
        OUT     (C),A
        JP      WARM

* T: the tick count, read with interrupts off so both bytes match
CMDTIM: DI
        LD      HL,(TICKS)
        EI
        CALL    PRHEX4
        RST     20H
        JP      WARM

* H: one line for each command
CMDHLP: LD      HL,HELPTX
HLP1:   LD      A,(HL)
        OR      A
        JP      Z,WARM
        RST     18H
        RST     20H
        JR      HLP1

* RST 28H: save every register below SAVPC and show them.  The
* saved PC is the address of the RST instruction itself.
BREAK:  DI                      ; no tick while SP points into the save area
        LD      (SAVHL),HL
        POP     HL
        DEC     HL
        LD      (SAVPC),HL
        LD      (SAVSP),SP
        LD      SP,SAVHL        ; push the rest into the save area
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      SP,STACK
        EI
        LD      HL,BRKMSG
        RST     18H
        LD      HL,(SAVPC)
        CALL    PRHEX4
        RST     20H
*       falls through to CMDREG

* R: the saved registers, by the table REGTAB
CMDREG: LD      HL,REGTAB
REG1:   LD      A,(HL)
        OR      A
        JR      Z,REG2
        RST     18H             ; name; HL moves to the address word
        LD      E,(HL)
        INC     HL
        LD      D,(HL)
        INC     HL
        PUSH    HL
        EX      DE,HL
        LD      A,(HL)
        INC     HL
        LD      H,(HL)
        LD      L,A
        CALL    PRHEX4
        CALL    PRSPC
        POP     HL
        JR      REG1
REG2:   RST     20H
        JP      WARM

* X: reload the registers and go on behind the RST 28H
CMDRES: LD      HL,(SAVSP)
        LD      A,H
        OR      L
        JP      Z,ERROR         ; no breakpoint yet
        DI                      ; as in BREAK: the stack is the save area
        LD      SP,SAVIY
        POP     IY
        POP     IX
        POP     DE
        POP     BC
        POP     AF
        LD      HL,(SAVPC)
        INC     HL
        LD      SP,(SAVSP)
        PUSH    HL
        LD      HL,(SAVHL)
        EI                      ; takes effect after the RET
        RET

        PAGE
* Serial line and text output
GETCH:  IN      A,(SIOST)
        BIT     RXRDY,A
        JR      Z,GETCH
        IN      A,(SIODAT)
        AND     01111111B       ; 7 data bits
        RET
PUTCH:  PUSH    AF
PUTCH1: IN      A,(SIOST)
        BIT     TXRDY,A
        JR      Z,PUTCH1
        POP     AF
        OUT     (SIODAT),A
        RET
NEWLIN: PUSH    AF
        LD      A,CR
        RST     08H
        LD      A,LF
        RST     08H
        POP     AF
        RET
PUTSTR: LD      A,(HL)          ; up to the byte with bit 7 set
        INC     HL
        PUSH    AF
        AND     7FH
        RST     08H
        POP     AF
        OR      A
        JP      P,PUTSTR
        RET
PRSPC:  LD      A,' '
        RST     08H
        RET
PRHEX4: LD      A,H             ; HL in hex
        CALL    PRHEX2
        LD      A,L
PRHEX2: PUSH    AF              ; A in hex
        RRCA
        RRCA
        RRCA
        RRCA
        CALL    PRNIB
        POP     AF
PRNIB:  AND     0FH
        CP      10
        SBC     A,69H
        DAA                     ; '0'..'9', 'A'..'F'
        RST     08H
        RET

* GETLIN: read a line into LINBUF, zero-terminated, in capitals
GETLIN: LD      HL,LINBUF
        LD      B,0             ; characters in the buffer
GETL1:  RST     10H
        CP      CR
        JR      Z,GETL4
        CP      BS
        JR      Z,GETL3
        CP      DEL
        JR      Z,GETL3
        CP      ' '
        JR      C,GETL1         ; other control characters
        LD      C,A
        LD      A,B
        CP      LINLEN
        JR      NC,GETL1        ; line full
        LD      A,C
        CP      'a'
        JR      C,GETL2
        CP      'z'+1
        JR      NC,GETL2
        RES     5,A
GETL2:  LD      (HL),A
        INC     HL
        INC     B
        RST     08H             ; echo
        JR      GETL1
GETL3:  LD      A,B             ; rub out the last character
        OR      A
        JR      Z,GETL1
        DEC     HL
        DEC     B
        LD      A,BS
        RST     08H
        LD      A,' '
        RST     08H
        LD      A,BS
        RST     08H
        JR      GETL1
GETL4:  LD      (HL),0
        RST     20H
        RET

* SKIPBL: A = the first character at DE that is not a blank
SKIPBL: LD      A,(DE)
        CP      ' '
        RET     NZ
        INC     DE
        JR      SKIPBL

* RDHEX: HL = the hexadecimal number at DE, carry clear; carry set
* when no digit is there.  ARG: the same, but a missing number is
* an error.
ARG:    CALL    RDHEX
        RET     NC
        JP      ERROR
RDHEX:  CALL    SKIPBL
        LD      HL,0
        LD      B,0             ; digits seen
RDH1:   LD      A,(DE)
        CALL    HEX?
        JR      C,RDH2
        ADD     HL,HL
        ADD     HL,HL
        ADD     HL,HL
        ADD     HL,HL
        OR      L
        LD      L,A
        INC     DE
        INC     B
        JR      RDH1
RDH2:   LD      A,B
        OR      A               ; clears the carry
        RET     NZ
        SCF
        RET

* HEX?: A = value of the hex digit in A, or carry set
HEX?:   SUB     '0'
        RET     C
        CP      10
        CCF
        RET     NC              ; 0..9
        SUB     'A'-'0'
        RET     C
        CP      6
        CCF
        RET     C
        ADD     A,10            ; A..F
        RET

        PAGE
* Texts: the last character of each has bit 7 set.
BANNER: FCCH    'ZMON 1.0 - H for help'
BRKMSG: FCCH    'Break at '
NOTFND: STRH    'not found'
HELPTX: FCCH    '? or H          this list'
        FCCH    'D addr [n]      dump memory'
        FCCH    'E addr b ...    enter bytes'
        FCCH    'F addr n b      fill'
        FCCH    'M from to n     move'
        FCCH    'S addr n b      search'
        FCCH    'C addr n        sum of bytes'
        FCCH    'G addr          go, RET returns'
        STRH    'I port          input'
        STRH    'O port b        output'
        STRH    'R               registers'
        STRH    'X               resume after RST 28H'
        STRH    'T               timer ticks'
        DB      0
REGTAB: STRH    /PC=/
        DW      SAVPC
        STRH    /SP=/
        DW      SAVSP
        STRH    /AF=/
        DW      SAVAF
        STRH    /BC=/
        DW      SAVBC
        STRH    /DE=/
        DW      SAVDE
        STRH    /HL=/
        DW      SAVHL
        STRH    /IX=/
        DW      SAVIX
        STRH    /IY=/
        DW      SAVIY
        DB      0

* Variables in RAM.  The save area must keep this order: BREAK
* pushes AF down to IY below SAVHL.
        ORG     RAM
LINBUF: RMB     LINLEN+1
TICKS:  RMB     2
SAVIY:  RMB     2
SAVIX:  RMB     2
SAVDE:  RMB     2
SAVBC:  RMB     2
SAVAF:  RMB     2
SAVHL:  RMB     2
SAVSP:  RMB     2
SAVPC:  RMB     2
VAREND:
        DS      64
USTACK:                         ; stack of programs started by G
        DS      128
STACK:                          ; the monitor's own stack

        END     RESET
