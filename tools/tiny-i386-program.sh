#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the smallest 32-bit x86 Linux program to FILE: an ELF header, one
# loadable segment, and the code of exit(0) through the 32-bit system call
# (mov eax,1; xor ebx,ebx; int 0x80), 93 bytes in all, made byte by byte,
# so that no 32-bit compiler is needed. ./dev runs it to learn whether this
# kernel runs 32-bit programs: there it ends with 0, elsewhere the kernel
# refuses it (Exec format error).
#
#   tools/tiny-i386-program.sh FILE
set -eu
file=$1
{
    # ELF header: 32-bit, little-endian, an executable for i386, entry at
    # 0x08048054, its one program header at offset 52.
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'
    printf '\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000'
    printf '\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000'
    # Program header: the whole file loaded at 0x08048000, readable and
    # executable, 93 bytes.
    printf '\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010'
    printf '\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000'
    # The code: exit(0).
    printf '\270\001\000\000\000\061\333\315\200'
} >"$file"
chmod 755 "$file"
