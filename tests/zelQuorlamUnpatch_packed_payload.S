/* The embedded data, laid into the executable as it is. Generated. A
   payload the program does not carry is empty: it starts where it ends.
   payload.ld lays this section last in the file, in a segment of its own,
   and the archive comes last in it: a copy cut short in transit most
   likely loses archive bytes only, and still runs to say it is damaged. */
    .section .zq_payloads,"a"
    /* The catalogue's UTF-16 units are read where they lie: its start
       stays on an even address. */
    .balign 16
    .globl zq_catalogue
    .hidden zq_catalogue
zq_catalogue:
    .incbin "/work/main/payload/messages.utf16"
    .globl zq_catalogue_end
    .hidden zq_catalogue_end
zq_catalogue_end:
    .balign 16
    .globl zq_payload_100
    .hidden zq_payload_100
zq_payload_100:
    .incbin "/work/main/payload/correction.txt"
    .globl zq_payload_100_end
    .hidden zq_payload_100_end
zq_payload_100_end:
    .balign 16
    .globl zq_payload_102
    .hidden zq_payload_102
zq_payload_102:

    .globl zq_payload_102_end
    .hidden zq_payload_102_end
zq_payload_102_end:
    .balign 16
    .globl zq_payload_103
    .hidden zq_payload_103
zq_payload_103:
    .incbin "/work/main/tests/zelQuorlamUnpatch_packed.record"
    .globl zq_payload_103_end
    .hidden zq_payload_103_end
zq_payload_103_end:
    .balign 16
    .globl zq_payload_104
    .hidden zq_payload_104
zq_payload_104:
    .incbin "/work/main/tests/zelQuorlamUnpatch_packed_payload.seal"
    .globl zq_payload_104_end
    .hidden zq_payload_104_end
zq_payload_104_end:
    .balign 16
    .globl zq_payload_101
    .hidden zq_payload_101
zq_payload_101:

    .globl zq_payload_101_end
    .hidden zq_payload_101_end
zq_payload_101_end:
    .section .note.GNU-stack,"",@progbits
