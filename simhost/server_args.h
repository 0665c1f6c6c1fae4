// Argument decoding for one request: the compiler's reading of each argument type. Owned
// handles are consumed while reading, as the compiler's decoder does; any problem fails the
// reader sticky and `finish` turns it into a failure reply and a fault.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/server.h"

namespace quarvex::simhost {

struct Bound {
  enum class Kind : std::uint8_t { Included, Excluded, Unbounded };
  Kind kind = Kind::Unbounded;
  std::uint64_t value = 0;
};

class Server::Args {
 public:
  Args(Server& server, ByteReader& in) : server_(server), in_(in) {}

  Stream stream_owned();
  const Stream* stream_ref();  // null after a failure
  // The handle of the stream argument read last.
  std::uint32_t last_stream_handle() const { return last_stream_handle_; }
  std::optional<Stream> optional_stream_owned();
  std::vector<Stream> streams_owned();
  // A Vec<TokenTree>, converted to the compiler's trees (a negative number becomes two).
  Stream trees();
  Stream tree();
  SpanData span();
  std::string str() { return in_.str(); }
  std::optional<std::string> optional_str();
  std::uint64_t usize() { return in_.usize(); }
  Bound bound();
  HostDiagnostic diagnostic();
  std::uint32_t source_file_owned();
  std::uint32_t source_file_ref();
  void free_functions_owned();

  // True when every argument was read and nothing is left over; otherwise writes the
  // failure reply and records the fault.
  bool finish(ByteWriter& out);

 private:
  std::uint64_t vector_length(std::size_t min_element_bytes);
  bool option_tag();  // true for Some
  void append_tree(Stream& out);

  Server& server_;
  ByteReader& in_;
  std::uint32_t last_stream_handle_ = 0;
};

}  // namespace quarvex::simhost
