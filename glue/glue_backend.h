// The glue backend: the host operations served by the Cargo package's Rust glue through the
// table of C functions in glue/glue_abi.h, over the stable proc_macro API. Streams and spans
// are handles into the glue's stores; literals cross as text.
#pragma once

#include "host/backend.h"
#include "glue/glue_abi.h"

namespace quarvex::host {

class GlueBackend final : public Backend {
 public:
  explicit GlueBackend(const quarvex_glue_host& host)
      : Backend(Span{host.call_site}), host_(host) {}

  Span mixed_site() override { return Span{host_.mixed_site}; }
  Span resolved_at(Span span, Span other) override;
  std::uint32_t from_str(std::string_view source) override;
  std::uint32_t concat_trees(std::uint32_t base, std::span<TokenTree> trees) override;
  std::uint32_t concat_streams(std::uint32_t base, std::span<TokenStream> streams) override;
  std::vector<TokenTree> into_trees(std::uint32_t stream) override;
  std::uint32_t clone(std::uint32_t stream) override;
  bool is_empty(std::uint32_t stream) override;
  std::string to_string(std::uint32_t stream) override;
  void drop(std::uint32_t stream) override;
  Literal string_literal(std::string_view text) override;
  Literal literal_from_str(std::string_view text) override;
  std::optional<std::string_view> normalize_ident(std::string_view text) override;

 private:
  // A failed operation: the glue caught a panic; it unwinds the engine with the same text.
  void check(std::uint8_t status);
  TokenTree read_tree(const quarvex_glue_tree& tree);

  const quarvex_glue_host& host_;
};

}  // namespace quarvex::host
