/* xqfile: a small C library of file handles, for the quarvex-coverage example. Its functions
 * are versioned in the shared build (native/xqfile.map, -DXQ_SHARED): xq_open has two versions. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct xq_file {
  FILE* f;
};

/* A global that is data, not a function: no wrapper should be asked for it. */
int xq_last_error = 0;

/* Private helpers: neither is exported. */
static int xq_fail(int code) {
  xq_last_error = code;
  return -1;
}
__attribute__((visibility("hidden"))) int xq_check(const struct xq_file* file) {
  return file != NULL && file->f != NULL;
}

struct xq_file* xq_open(const char* path, const char* mode) {
  struct xq_file* file = malloc(sizeof *file);
  if (file == NULL) return NULL;
  file->f = fopen(path, strlen(mode) > 0 ? mode : "r");
  if (file->f == NULL) {
    free(file);
    xq_fail(1);
    return NULL;
  }
  return file;
}

#ifdef XQ_SHARED
/* The first version always opened for reading; the shared library keeps it for binaries
 * linked against it. */
struct xq_file* xq_open_v1(const char* path) {
  return xq_open(path, "r");
}
__asm__(".symver xq_open_v1, xq_open@XQ_1.0");
#endif

int xq_close(struct xq_file* file) {
  int result = xq_check(file) ? fclose(file->f) : xq_fail(2);
  free(file);
  return result;
}

long xq_read(struct xq_file* file, void* buffer, unsigned long size) {
  return xq_check(file) ? (long)fread(buffer, 1, size, file->f) : xq_fail(3);
}

long xq_write(struct xq_file* file, const void* buffer, unsigned long size) {
  return xq_check(file) ? (long)fwrite(buffer, 1, size, file->f) : xq_fail(4);
}

int xq_seek(struct xq_file* file, long offset) {
  return xq_check(file) ? fseek(file->f, offset, SEEK_SET) : xq_fail(5);
}

void xq_rewind(struct xq_file* file) {
  if (xq_check(file)) rewind(file->f);
}

long xq_size(struct xq_file* file) {
  if (!xq_check(file)) return xq_fail(6);
  long here = ftell(file->f);
  fseek(file->f, 0, SEEK_END);
  long size = ftell(file->f);
  fseek(file->f, here, SEEK_SET);
  return size;
}

int xq_flush(struct xq_file* file) {
  return xq_check(file) ? fflush(file->f) : xq_fail(7);
}
