# Writes the trampolines of a library the program loads on first use: one
# x86-64 function per call, jumping through a slot that the loader fills on
# the first call (the codec module: rzcodec/loader/moduleloader.cpp; libpulse:
# platform/audio/pulselibraryondemand.cpp).
# cmake -DNM=<nm> -DLISTING=<file> -DSYMBOLS=exports|calls -DPATTERN=<regex>
#       -DPREFIX=<name> -DOUTPUT=<file.S> [-DPROVIDER=<library>] -P trampolines.cmake
# SYMBOLS=exports: every function the library LISTING exports, each of which
# must match PATTERN. SYMBOLS=calls: the names matching PATTERN that the
# archive LISTING calls without defining them, each of which PROVIDER must
# export as a function. The slots, the names and the slow road are named
# after PREFIX (<PREFIX>_slots, <PREFIX>_bind, ...).
cmake_minimum_required(VERSION 3.16)
if(SYMBOLS STREQUAL "exports")
    execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LISTING}
                    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
elseif(SYMBOLS STREQUAL "calls")
    execute_process(COMMAND ${NM} --undefined-only --format=posix ${LISTING}
                    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
else()
    message(FATAL_ERROR "SYMBOLS must be exports or calls, not \"${SYMBOLS}\"")
endif()
if(failed)
    message(FATAL_ERROR "cannot list the symbols of ${LISTING}")
endif()

# The functions a library exports, named without their version.
function(exported_functions library out)
    execute_process(COMMAND ${NM} -D --defined-only --format=posix ${library}
                    OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot list the exports of ${library}")
    endif()
    string(REPLACE "\n" ";" rows "${text}")
    set(found "")
    foreach(row IN LISTS rows)
        if(row MATCHES "^([^ @]+)(@[^ ]*)? T ")
            list(APPEND found ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
    if(SYMBOLS STREQUAL "exports" AND line MATCHES "^([^ ]+) ([A-Za-z]) ")
        set(name ${CMAKE_MATCH_1})
        set(kind ${CMAKE_MATCH_2})
        if(NOT name MATCHES "${PATTERN}")
            message(FATAL_ERROR "${LISTING} exports ${name}: it must export the calls matching ${PATTERN} alone")
        endif()
        if(NOT kind STREQUAL "T")
            message(FATAL_ERROR "${LISTING} exports ${name} of kind ${kind}: only functions can be bound on first use")
        endif()
        list(APPEND names ${name})
    elseif(SYMBOLS STREQUAL "calls" AND line MATCHES "^([^ ]+) U")
        set(name ${CMAKE_MATCH_1})
        if(name MATCHES "${PATTERN}")
            list(APPEND names ${name})
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
    message(FATAL_ERROR "${LISTING} has no call matching ${PATTERN}")
endif()
if(PROVIDER)
    exported_functions(${PROVIDER} provided)
    foreach(name IN LISTS names)
        if(NOT name IN_LIST provided)
            message(FATAL_ERROR "${PROVIDER} exports no function ${name}: only functions can be bound on first use")
        endif()
    endforeach()
endif()

set(text "/* Generated from the calls of ${LISTING}; do not edit. */
    .text
")
set(table "")
set(index 0)
foreach(name IN LISTS names)
    math(EXPR offset "${index} * 8")
    string(APPEND text "
    .globl ${name}
    .type ${name}, @function
    .p2align 4
${name}:
    .cfi_startproc
    movq ${PREFIX}_slots+${offset}(%rip), %r11
    testq %r11, %r11
    jz 1f
    jmp *%r11
1:  movl $${index}, %r11d
    jmp ${PREFIX}_bind_and_go
    .cfi_endproc
    .size ${name}, .-${name}
")
    string(APPEND table "    .quad .Lname${index}\n")
    string(APPEND strings ".Lname${index}: .asciz \"${name}\"\n")
    math(EXPR index "${index} + 1")
endforeach()

# The slow road: keeps every register a call may pass arguments in (six
# integer, eight vector, %al for a variable argument count), asks the loader
# for the address (loading the library once), and jumps there with them.
string(APPEND text "
    .p2align 4
    .type ${PREFIX}_bind_and_go, @function
${PREFIX}_bind_and_go:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    subq $192, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movq %r10, 56(%rsp)
    movdqa %xmm0, 64(%rsp)
    movdqa %xmm1, 80(%rsp)
    movdqa %xmm2, 96(%rsp)
    movdqa %xmm3, 112(%rsp)
    movdqa %xmm4, 128(%rsp)
    movdqa %xmm5, 144(%rsp)
    movdqa %xmm6, 160(%rsp)
    movdqa %xmm7, 176(%rsp)
    movl %r11d, %edi
    call ${PREFIX}_bind
    movq %rax, %r11
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movq 48(%rsp), %rax
    movq 56(%rsp), %r10
    movdqa 64(%rsp), %xmm0
    movdqa 80(%rsp), %xmm1
    movdqa 96(%rsp), %xmm2
    movdqa 112(%rsp), %xmm3
    movdqa 128(%rsp), %xmm4
    movdqa 144(%rsp), %xmm5
    movdqa 160(%rsp), %xmm6
    movdqa 176(%rsp), %xmm7
    leave
    .cfi_def_cfa %rsp, 8
    jmp *%r11
    .cfi_endproc
    .size ${PREFIX}_bind_and_go, .-${PREFIX}_bind_and_go

    .globl ${PREFIX}_unavailable
    .hidden ${PREFIX}_unavailable
    .type ${PREFIX}_unavailable, @function
    .p2align 4
${PREFIX}_unavailable:
    .cfi_startproc
    xorl %eax, %eax
    xorl %edx, %edx
    pxor %xmm0, %xmm0
    pxor %xmm1, %xmm1
    ret
    .cfi_endproc
    .size ${PREFIX}_unavailable, .-${PREFIX}_unavailable

    .bss
    .p2align 3
    .globl ${PREFIX}_slots
    .hidden ${PREFIX}_slots
${PREFIX}_slots:
    .zero ${count} * 8
    .size ${PREFIX}_slots, ${count} * 8

    .section .rodata
    .p2align 2
    .globl ${PREFIX}_slot_count
    .hidden ${PREFIX}_slot_count
${PREFIX}_slot_count:
    .long ${count}
    .size ${PREFIX}_slot_count, 4
${strings}
    .section .data.rel.ro, \"aw\"
    .p2align 3
    .globl ${PREFIX}_names
    .hidden ${PREFIX}_names
${PREFIX}_names:
${table}
    .section .note.GNU-stack, \"\", @progbits
")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
