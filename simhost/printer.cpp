/*
 * Turns token streams into text by walking them recursively and appending to one string.
 * print_stream spells tokens as source through print_into and print_group, which call each other
 * for nesting; dump_stream writes indented entries and resolves spans to line and column through
 * the SourceMap. Both spell identifiers and literals with print_ident and print_literal, so a
 * token reads alike in either output.
 */
#include "simhost/printer.h"

namespace quarvex::simhost {
namespace {

void print_into(std::string& out, const Stream& stream);

// The delimiter's numeric value indexes both arrays, so the enum must run parenthesis, brace,
// bracket, none from zero.
void print_group(std::string& out, const Tree& group) {
  static constexpr const char* kOpen[] = {"(", "{", "[", ""};
  static constexpr const char* kClose[] = {")", "}", "]", ""};
  auto d = static_cast<std::size_t>(group.delimiter);
  out += kOpen[d];
  bool pad = group.delimiter == Delimiter::Brace && !group.children.empty();
  if (pad) out += ' ';
  print_into(out, group.children);
  if (pad) out += ' ';
  out += kClose[d];
}

// Only the flag of the earlier Punct counts. A joint `:`, an alone `:` and the identifier `x`
// print as `:: x`; a joint Punct before a group or literal still gets its space.
bool glued(const Tree& previous, const Tree& next) {
  if (previous.kind != Tree::Kind::Punct || !previous.joint) return false;
  return next.kind == Tree::Kind::Punct || (previous.ch == '\'' && next.kind == Tree::Kind::Ident);
}

void print_into(std::string& out, const Stream& stream) {
  // Starts at null again for each nested stream, which is what lets content hug its parentheses
  // and brackets.
  const Tree* previous = nullptr;
  for (const Tree& tree : stream) {
    if (previous != nullptr && !glued(*previous, tree)) out += ' ';
    switch (tree.kind) {
      case Tree::Kind::Group:
        print_group(out, tree);
        break;
      case Tree::Kind::Punct:
        out += tree.ch;
        break;
      case Tree::Kind::Ident:
        out += print_ident(tree);
        break;
      case Tree::Kind::Literal:
        out += print_literal(tree);
        break;
    }
    previous = &tree;
  }
}

std::string position_text(const SpanInfo& info) {
  std::string text = "@";
  text.append(std::to_string(info.start.line)).append(":");
  text.append(std::to_string(info.start.column)).append("-");
  text.append(std::to_string(info.end.line)).append(":");
  text.append(std::to_string(info.end.column));
  return text;
}

void dump_into(std::string& out, const Stream& stream, const SourceMap& sources, int depth) {
  for (const Tree& tree : stream) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    switch (tree.kind) {
      case Tree::Kind::Group:
        out.append("Group ").append(delimiter_name(tree.delimiter));
        break;
      case Tree::Kind::Punct:
        out.append("Punct '").append(1, tree.ch).append("' ");
        out.append(tree.joint ? "Joint" : "Alone");
        break;
      case Tree::Kind::Ident:
        out.append("Ident ").append(print_ident(tree));
        break;
      case Tree::Kind::Literal:
        out.append("Literal ").append(lit_kind_name(tree.lit_kind)).append(" ");
        out.append(print_literal(tree));
        break;
    }
    out.append(" ").append(position_text(sources.info(tree.span))).append("\n");
    // The group's own line is already finished here, so its children follow it one level deeper.
    if (tree.kind == Tree::Kind::Group) dump_into(out, tree.children, sources, depth + 1);
  }
}

}  // namespace

std::string print_ident(const Tree& ident) {
  return (ident.raw ? "r#" : "") + ident.text;
}

// The text goes out as stored, with nothing escaped, so it must already hold any escapes it needs.
// StrRaw with text `a"b` and two hashes gives `r##"a"b"##`; kinds that are not raw ignore the hash
// count.
std::string print_literal(const Tree& literal) {
  std::string hashes(literal.hashes, '#');
  std::string body;
  switch (literal.lit_kind) {
    case LitKind::Byte:
      body = "b'" + literal.text + "'";
      break;
    case LitKind::Char:
      body = "'" + literal.text + "'";
      break;
    case LitKind::Integer:
    case LitKind::Float:
    case LitKind::ErrWithGuar:
      body = literal.text;
      break;
    case LitKind::Str:
      body = "\"" + literal.text + "\"";
      break;
    case LitKind::StrRaw:
      body = "r" + hashes + "\"" + literal.text + "\"" + hashes;
      break;
    case LitKind::ByteStr:
      body = "b\"" + literal.text + "\"";
      break;
    case LitKind::ByteStrRaw:
      body = "br" + hashes + "\"" + literal.text + "\"" + hashes;
      break;
    case LitKind::CStr:
      body = "c\"" + literal.text + "\"";
      break;
    case LitKind::CStrRaw:
      body = "cr" + hashes + "\"" + literal.text + "\"" + hashes;
      break;
  }
  // Comes after the closing quote or hashes; an Integer with text `1` and suffix `u8` gives `1u8`.
  if (literal.has_suffix) body += literal.suffix;
  return body;
}

std::string print_stream(const Stream& stream) {
  std::string out;
  print_into(out, stream);
  return out;
}

std::string dump_stream(const Stream& stream, const SourceMap& sources) {
  std::string out;
  dump_into(out, stream, sources, 0);
  return out;
}

}  // namespace quarvex::simhost
