/* The built-in boot code of the disk's first sector: 16-bit real mode, loaded by the BIOS at
   0x7C00. It moves itself to 0x0600, boots the first active partition by reading that
   partition's first sector (CHS from the entry) to 0x7C00 and jumps there with SI pointing at
   the partition entry. Only the bytes between installerBootCode and installerBootCodeEnd are
   used; prepareDisk copies them to the start of a zeroed sector. Every address is written as a
   distance within this block plus the place it runs at, so no relocation is needed. */

        .section .rodata.installerBootCode, "a"
        .globl  installerBootCode
        .globl  installerBootCodeEnd

#define RUN_AT 0x0600
#define AT(label) ((label) - installerBootCode + RUN_AT)
#define TABLE (RUN_AT + 446)
#define SIGNATURE 0x7DFE

        .code16
installerBootCode:
        cli
        xorw    %ax, %ax
        movw    %ax, %ss
        movw    $0x7C00, %sp
        movw    %ax, %ds
        movw    %ax, %es
        sti
        cld
        movw    $0x7C00, %si
        movw    $RUN_AT, %di
        movw    $256, %cx
        rep movsw
        ljmp    $0, $AT(relocated)

relocated:
        movw    $TABLE, %si
        movw    $4, %cx
findActive:
        cmpb    $0x80, (%si)
        je      boot
        cmpb    $0, (%si)
        jne     missing                 /* neither active nor inactive: a broken table */
        addw    $16, %si
        loop    findActive
        int     $0x18                   /* nothing to boot here: the BIOS tries the next device */
        jmp     halt

boot:
        movw    $5, %di                 /* tries */
readSector:
        movw    (%si), %dx              /* DL drive (the status byte 0x80), DH head */
        movw    2(%si), %cx             /* CL sector and cylinder bits 8-9, CH cylinder */
        movw    $0x7C00, %bx
        movw    $0x0201, %ax            /* read one sector */
        pushw   %si
        pushw   %di
        int     $0x13
        popw    %di
        popw    %si
        jnc     loaded
        movb    (%si), %dl
        xorw    %ax, %ax                /* reset the disk before the next try */
        pushw   %si
        pushw   %di
        int     $0x13
        popw    %di
        popw    %si
        decw    %di
        jnz     readSector
        movw    $AT(errorLoading), %si
        jmp     print

loaded:
        cmpw    $0xAA55, SIGNATURE
        jne     missing
        ljmp    $0, $0x7C00             /* SI still points at the partition entry */

missing:
        movw    $AT(missingSystem), %si
print:
        lodsb
        testb   %al, %al
        jz      halt
        movb    $0x0E, %ah              /* teletype output */
        movw    $0x0007, %bx            /* page 0, attribute 7 */
        pushw   %si
        int     $0x10
        popw    %si
        jmp     print
halt:
        jmp     halt

errorLoading:
        .asciz  "Error loading operating system"
missingSystem:
        .asciz  "Missing operating system"
installerBootCodeEnd:

        .code64
        .section .note.GNU-stack, "", @progbits
