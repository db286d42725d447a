/* Ending the program: exit with its handlers (atexit, and __cxa_atexit for
   C++ destructors), and abort. */
#include <stdlib.h>
#include <unistd.h>

enum { KILN_EXIT_HANDLERS = 64 };

struct exit_handler {
  void (*function)(void *);
  void *argument;
  void (*plain)(void); /* set instead of function for atexit */
};

static struct exit_handler handlers[KILN_EXIT_HANDLERS];
static int handler_count;

static int add_handler(struct exit_handler handler) {
  if (handler_count == KILN_EXIT_HANDLERS)
    return -1;
  handlers[handler_count++] = handler;
  return 0;
}

int atexit(void (*function)(void)) {
  return add_handler((struct exit_handler){.plain = function});
}

int __cxa_atexit(void (*function)(void *), void *argument, void *dso_handle) {
  (void)dso_handle;
  return add_handler((struct exit_handler){.function = function, .argument = argument});
}

/* The handlers run last registered first; a handler may register more. */
void exit(int status) {
  while (handler_count > 0) {
    struct exit_handler handler = handlers[--handler_count];
    if (handler.plain)
      handler.plain();
    else
      handler.function(handler.argument);
  }
  _exit(status);
}

/* The board has no signals: an aborted program ends with the status a
   shell gives a program killed by SIGABRT. */
void abort(void) {
  static const char message[] = "abort\n";
  write(2, message, sizeof message - 1);
  _exit(134);
}
