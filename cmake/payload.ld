/* The payloads after everything else the program loads, in a segment of
   their own: a page past the zero-filled data, so that the data's segment
   need not carry those zeros in the file. */
SECTIONS
{
  .zq_payloads ALIGN(CONSTANT(MAXPAGESIZE)) + CONSTANT(MAXPAGESIZE) : { KEEP(*(.zq_payloads)) }
}
INSERT AFTER .bss;
