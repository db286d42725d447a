/* The heap: malloc, calloc, realloc and free over one arena in the
   uninitialized data (a board program has no operating system to ask for
   memory). Blocks are first fit from a free list kept in address order, so
   that a freed block merges with its free neighbours. Every block starts
   with a header of KILN_ALIGNMENT bytes, so that the memory handed out is
   aligned for any object. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum {
  KILN_HEAP_SIZE = 1 << 20,
  KILN_ALIGNMENT = 16,
  /* A split leaves a free block only when it can hold something. */
  KILN_SMALLEST_BLOCK = 2 * KILN_ALIGNMENT,
};

struct block {
  size_t size; /* of the whole block, header included */
  struct block *next; /* the next free block; unused while allocated */
};

_Static_assert(sizeof(struct block) <= KILN_ALIGNMENT, "the header fits its space");

static _Alignas(KILN_ALIGNMENT) unsigned char arena[KILN_HEAP_SIZE];
static struct block *free_list;
static int arena_ready;

static struct block *header_of(void *memory) {
  return (struct block *)((unsigned char *)memory - KILN_ALIGNMENT);
}

static void *memory_of(struct block *block) {
  return (unsigned char *)block + KILN_ALIGNMENT;
}

/* The block size for a request, or 0 when no block could be that large. */
static size_t block_size_for(size_t size) {
  if (size > KILN_HEAP_SIZE)
    return 0;
  return (size + 2 * KILN_ALIGNMENT - 1) & ~(size_t)(KILN_ALIGNMENT - 1);
}

void *malloc(size_t size) {
  if (!arena_ready) {
    free_list = (struct block *)arena;
    free_list->size = KILN_HEAP_SIZE;
    free_list->next = NULL;
    arena_ready = 1;
  }
  size_t needed = block_size_for(size ? size : 1);
  if (!needed)
    return NULL;
  for (struct block **link = &free_list; *link; link = &(*link)->next) {
    struct block *block = *link;
    if (block->size < needed)
      continue;
    if (block->size - needed >= KILN_SMALLEST_BLOCK) {
      struct block *rest = (struct block *)((unsigned char *)block + needed);
      rest->size = block->size - needed;
      rest->next = block->next;
      block->size = needed;
      *link = rest;
    } else {
      *link = block->next;
    }
    return memory_of(block);
  }
  return NULL;
}

/* Merges `block` with the free block that follows it when they touch. */
static void merge_with_next(struct block *block) {
  struct block *next = block->next;
  if (next && (unsigned char *)block + block->size == (unsigned char *)next) {
    block->size += next->size;
    block->next = next->next;
  }
}

void free(void *memory) {
  if (!memory)
    return;
  struct block *block = header_of(memory);
  struct block *before = NULL;
  struct block *after = free_list;
  while (after && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  merge_with_next(block);
  if (before) {
    before->next = block;
    merge_with_next(before);
  } else {
    free_list = block;
  }
}

void *calloc(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size)
    return NULL;
  void *memory = malloc(count * size);
  if (memory)
    memset(memory, 0, count * size);
  return memory;
}

void *realloc(void *memory, size_t size) {
  if (!memory)
    return malloc(size);
  if (!size) {
    free(memory);
    return NULL;
  }
  size_t capacity = header_of(memory)->size - KILN_ALIGNMENT;
  if (size <= capacity)
    return memory;
  void *larger = malloc(size);
  if (larger) {
    memcpy(larger, memory, capacity);
    free(memory);
  }
  return larger;
}
