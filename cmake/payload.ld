/* The payloads after everything else the program loads, in a segment of
   their own: a page past the zero-filled data, so that the data's segment
   need not carry those zeros in the file, and at the place in its page
   where the data's bytes end, so that the file needs no padding before
   them. */
SECTIONS
{
  .zq_payloads ALIGN(CONSTANT(MAXPAGESIZE)) + CONSTANT(MAXPAGESIZE)
               + ((ADDR(.data) + SIZEOF(.data) + 15) & (CONSTANT(MAXPAGESIZE) - 16)) :
  {
    KEEP(*(.zq_payloads))
  }
}
INSERT AFTER .bss;
