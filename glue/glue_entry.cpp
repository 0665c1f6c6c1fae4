// The entry point of the Cargo package: its Rust glue calls this once per use of the
// attribute, with the host operations as a table of C functions (glue/glue_abi.h). Like the
// run function of the direct plug-in, it catches every panic and hands back its text, which
// the glue raises as the macro's panic.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "glue/glue_abi.h"
#include "glue/glue_backend.h"
#include "glue/glue_entry.h"
#include "host/panic.h"
#include "src/corresponds.h"

namespace quarvex {
namespace {

[[noreturn]] void out_of_memory() {
  std::fputs("quarvex_macros: memory allocation failed; aborting\n", stderr);
  std::abort();
}

quarvex_glue_result failure(const Panic& panic) {
  quarvex_glue_result result{1, 0, 0, {nullptr, 0}};
  if (panic.payload() == Panic::Payload::NoText) return result;
  const std::string& text = panic.text();
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) out_of_memory();
  std::memcpy(copy, text.data(), text.size() + 1);
  result.has_text = 1;
  result.text = {copy, text.size()};
  return result;
}

}  // namespace

quarvex_glue_result run_glue_macro(const quarvex_glue_host& host, std::uint32_t args,
                                   std::uint32_t item, AttributeMacro expand) noexcept {
  try {
    try {
      // proc_macro shows the failure itself, as the macro's panic.
      install_panic_filter(false);
      host::GlueBackend backend(host);
      host::CurrentBackend current(backend);
      std::uint32_t stream = expand(host::TokenStream(args), host::TokenStream(item)).release();
      return quarvex_glue_result{0, 0, stream, {nullptr, 0}};
    } catch (const Panic& panic) {
      return failure(panic);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    } catch (...) {
      return failure(Panic::without_text());
    }
  } catch (...) {
    out_of_memory();
  }
}

}  // namespace quarvex

extern "C" quarvex_glue_result quarvex_glue_expand(const quarvex_glue_host* host,
                                                   std::uint32_t args, std::uint32_t item) {
  return quarvex::run_glue_macro(*host, args, item, &quarvex::corresponds);
}

extern "C" void quarvex_glue_release_result(quarvex_glue_result* result) {
  std::free(const_cast<char*>(result->text.data));
  result->text = {nullptr, 0};
}
