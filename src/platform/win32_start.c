/* The Windows programs' start, in place of the C run time's: the system
 * calls ZqStart (the programs' entry, see SmallProgram.cmake), which runs
 * main and ends the process with its status.
 *
 * The C run time's start-up is most of ten kilobytes of a program's file,
 * for what these programs never use: arguments and the environment (main
 * reads neither), the C library's streams and heap, threads' own data,
 * signals, floating point, relocations of data imported from a DLL. The
 * DLL functions the programs call (memcpy and the like) need nothing of it:
 * the DLL sets itself up as it is loaded.
 *
 * Written in C, where a program may call its own main. */
#include <stddef.h>
#include <windows.h>

int main(int argc, char** argv);

/* The constructors of static data, as the linker lists them: a count or -1,
 * then each one, then a null. */
extern void (*__CTOR_LIST__[])(void);

/* The compiler makes main call this first, on Windows: the constructors run
 * once, the last listed first, as the C run time runs them. The programs'
 * code has none; one with a destructor to run at exit, or a static local
 * made on first use, needs the C or C++ run time, and the link fails. */
void __main(void) {
  static int done = 0;
  if (done) return;
  done = 1;
  size_t count = (size_t)(ptrdiff_t)__CTOR_LIST__[0];
  if (count == (size_t)-1)
    for (count = 0; __CTOR_LIST__[count + 1] != NULL; ++count) {
    }
  for (size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

void ZqStart(void) {
  static char* no_arguments[] = {NULL};
  ExitProcess((UINT)main(0, no_arguments));
}
