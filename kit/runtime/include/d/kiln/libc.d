/**
 * The kit's C library for D programs compiled with -betterC: formatted
 * output, the board's system calls, the heap and the end of the program.
 * compd puts this directory on the import path, so `import kiln.libc;`
 * finds it.
 */
module kiln.libc;

extern (C) nothrow @nogc:

int printf(scope const char* format, scope const ...);
int dprintf(int fd, scope const char* format, scope const ...);
int snprintf(scope char* buffer, size_t size, scope const char* format, scope const ...);
int puts(scope const char* text);
int putchar(int character);
ptrdiff_t write(int fd, scope const void* buffer, size_t length);
noreturn exit(int status);
noreturn abort();
size_t strlen(scope const char* text);
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* memory, size_t size);
void free(void* memory);
