/*
 * Translates between bridge methods and the tag bytes that name them on the wire, in both
 * directions and from the same arrays, so a tag built by method_tag reads back as the same method.
 * No tag number is written down: it is a method's index in its array, preceded in the grouped
 * layouts by the array's index in the group list. The overloads that take a family pick a layout
 * and delegate. The name table is separate and has no effect on tags.
 */
#include "simhost/methods.h"

#include <iterator>
#include <span>

namespace quarvex::simhost {
namespace {

struct MethodName {
  Method method;
  const char* name;
};

// Searched by value, so entries may stand in any order; a method left out is shown as "?".
constexpr MethodName kNames[] = {
    {Method::FreeFunctionsDrop, "FreeFunctions::drop"},
    {Method::InjectedEnvVar, "injected_env_var"},
    {Method::TrackEnvVar, "track_env_var"},
    {Method::TrackPath, "track_path"},
    {Method::LiteralFromStr, "literal_from_str"},
    {Method::EmitDiagnostic, "emit_diagnostic"},
    {Method::TsDrop, "ts_drop"},
    {Method::TsClone, "ts_clone"},
    {Method::TsIsEmpty, "ts_is_empty"},
    {Method::TsExpandExpr, "ts_expand_expr"},
    {Method::TsFromStr, "ts_from_str"},
    {Method::TsToString, "ts_to_string"},
    {Method::TsFromTokenTree, "ts_from_token_tree"},
    {Method::TsConcatTrees, "ts_concat_trees"},
    {Method::TsConcatStreams, "ts_concat_streams"},
    {Method::TsIntoTrees, "ts_into_trees"},
    {Method::SourceFileDrop, "SourceFile::drop"},
    {Method::SourceFileClone, "SourceFile::clone"},
    {Method::SourceFileEq, "SourceFile::eq"},
    {Method::SourceFilePath, "SourceFile::path"},
    {Method::SourceFileIsReal, "SourceFile::is_real"},
    {Method::SpanDebug, "span_debug"},
    {Method::SpanSourceFile, "span_source_file"},
    {Method::SpanParent, "span_parent"},
    {Method::SpanSource, "span_source"},
    {Method::SpanByteRange, "span_byte_range"},
    {Method::SpanStart, "span_start"},
    {Method::SpanEnd, "span_end"},
    {Method::SpanLine, "span_line"},
    {Method::SpanColumn, "span_column"},
    {Method::SpanFile, "span_file"},
    {Method::SpanLocalFile, "span_local_file"},
    {Method::SpanJoin, "span_join"},
    {Method::SpanSubspan, "span_subspan"},
    {Method::SpanResolvedAt, "span_resolved_at"},
    {Method::SpanSourceText, "span_source_text"},
    {Method::SpanSaveSpan, "span_save_span"},
    {Method::SpanRecoverProcMacroSpan, "span_recover_proc_macro_span"},
    {Method::SymbolNormalizeAndValidateIdent, "symbol_normalize_and_validate_ident"},
};

// Grouped: groups FreeFunctions, TokenStream, SourceFile, Span, Symbol in declaration order.
constexpr Method kFreeFunctions[] = {Method::FreeFunctionsDrop, Method::InjectedEnvVar,
                                     Method::TrackEnvVar,       Method::TrackPath,
                                     Method::LiteralFromStr,    Method::EmitDiagnostic};
// Position is the tag: ts_to_string sits at index 5 of group 1, so its request starts with bytes 1
// 5 in both grouped layouts. An entry inserted or moved renumbers those after it.
constexpr Method kTokenStream[] = {
    Method::TsDrop,          Method::TsClone,    Method::TsIsEmpty,       Method::TsExpandExpr,
    Method::TsFromStr,       Method::TsToString, Method::TsFromTokenTree, Method::TsConcatTrees,
    Method::TsConcatStreams, Method::TsIntoTrees};
constexpr Method kSourceFile[] = {Method::SourceFileDrop, Method::SourceFileClone,
                                  Method::SourceFileEq, Method::SourceFilePath,
                                  Method::SourceFileIsReal};
// Goes only with the SourceFile group. With span_source_file at index 1 and the two later file
// methods absent, span_join is 9 in this list but 10 in the next.
constexpr Method kSpan[] = {
    Method::SpanDebug,      Method::SpanSourceFile, Method::SpanParent,
    Method::SpanSource,     Method::SpanByteRange,  Method::SpanStart,
    Method::SpanEnd,        Method::SpanLine,       Method::SpanColumn,
    Method::SpanJoin,       Method::SpanSubspan,    Method::SpanResolvedAt,
    Method::SpanSourceText, Method::SpanSaveSpan,   Method::SpanRecoverProcMacroSpan};
// From 1.88: no `source_file`; `file` and `local_file` after `column`.
constexpr Method kSpanWithoutSourceFile[] = {
    Method::SpanDebug,      Method::SpanParent,
    Method::SpanSource,     Method::SpanByteRange,
    Method::SpanStart,      Method::SpanEnd,
    Method::SpanLine,       Method::SpanColumn,
    Method::SpanFile,       Method::SpanLocalFile,
    Method::SpanJoin,       Method::SpanSubspan,
    Method::SpanResolvedAt, Method::SpanSourceText,
    Method::SpanSaveSpan,   Method::SpanRecoverProcMacroSpan};
constexpr Method kSymbol[] = {Method::SymbolNormalizeAndValidateIdent};

struct Group {
  const Method* methods;
  std::size_t count;
};
constexpr Group kGroups[] = {
    {kFreeFunctions, std::size(kFreeFunctions)},
    {kTokenStream, std::size(kTokenStream)},
    {kSourceFile, std::size(kSourceFile)},
    {kSpan, std::size(kSpan)},
    {kSymbol, std::size(kSymbol)},
};
// Without SourceFile the later groups move down by one, Span to 2 and Symbol to 3, so the tag of
// span_join goes from 3 9 to 2 10.
constexpr Group kGroupsWithoutSourceFile[] = {
    {kFreeFunctions, std::size(kFreeFunctions)},
    {kTokenStream, std::size(kTokenStream)},
    {kSpanWithoutSourceFile, std::size(kSpanWithoutSourceFile)},
    {kSymbol, std::size(kSymbol)},
};

// Every layout other than GroupedWithSourceFile gets the shorter list, Flat included, so callers
// must deal with Flat first.
std::span<const Group> groups_of(TagLayout layout) {
  if (layout == TagLayout::GroupedWithSourceFile) return kGroups;
  return kGroupsWithoutSourceFile;
}

// Flat: one list, tags 0..31.
constexpr Method kFlat[] = {
    Method::InjectedEnvVar,
    Method::TrackEnvVar,
    Method::TrackPath,
    Method::LiteralFromStr,
    Method::EmitDiagnostic,
    Method::TsDrop,
    Method::TsClone,
    Method::TsIsEmpty,
    Method::TsExpandExpr,
    Method::TsFromStr,
    Method::TsToString,
    Method::TsFromTokenTree,
    Method::TsConcatTrees,
    Method::TsConcatStreams,
    Method::TsIntoTrees,
    Method::SpanDebug,
    Method::SpanParent,
    Method::SpanSource,
    Method::SpanByteRange,
    Method::SpanStart,
    Method::SpanEnd,
    Method::SpanLine,
    Method::SpanColumn,
    Method::SpanFile,
    Method::SpanLocalFile,
    Method::SpanJoin,
    Method::SpanSubspan,
    Method::SpanResolvedAt,
    Method::SpanSourceText,
    Method::SpanSaveSpan,
    Method::SpanRecoverProcMacroSpan,
    Method::SymbolNormalizeAndValidateIdent,
};
// Fails the build when an entry is added or lost; swapping two entries keeps the size and still
// compiles.
static_assert(std::size(kFlat) == 32);

}  // namespace

const char* method_name(Method method) {
  for (const MethodName& n : kNames) {
    if (n.method == method) return n.name;
  }
  return "?";
}

// Takes the tag off the front of the reader, one byte for Flat and two otherwise. A refused tag
// has been consumed too, and error is written only on failure.
std::optional<Method> read_method(TagLayout layout, ByteReader& in, std::string& error) {
  if (layout == TagLayout::Flat) {
    std::uint8_t tag = in.u8();
    if (!in.ok()) {
      error = "empty request";
      return std::nullopt;
    }
    if (tag >= std::size(kFlat)) {
      error = "unknown method tag " + std::to_string(tag);
      return std::nullopt;
    }
    return kFlat[tag];
  }
  std::uint8_t group = in.u8();
  std::uint8_t method = in.u8();
  if (!in.ok()) {
    error = "request shorter than its two tag bytes";
    return std::nullopt;
  }
  std::span<const Group> groups = groups_of(layout);
  // The group is checked first because it indexes groups in the second test. Take bytes 2 5: with
  // SourceFile, group 2 has five methods and the tag is refused; without it, they mean span_end.
  if (group >= groups.size() || method >= groups[group].count) {
    error = "unknown method tag " + std::to_string(group) + " " + std::to_string(method);
    return std::nullopt;
  }
  return groups[group].methods[method];
}

// Searches the same tables that read_method indexes. A missing method gives an empty string, such
// as SourceFile::eq in Flat or span_file in the layout with SourceFile.
std::string method_tag(TagLayout layout, Method method) {
  if (layout == TagLayout::Flat) {
    for (std::size_t i = 0; i < std::size(kFlat); ++i) {
      // The length is one even for index 0: injected_env_var gives a single zero byte, so callers
      // must tell a missing method by length, not by content.
      if (kFlat[i] == method) return std::string(1, static_cast<char>(i));
    }
    return {};
  }
  std::span<const Group> groups = groups_of(layout);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t m = 0; m < groups[g].count; ++m) {
      if (groups[g].methods[m] == method) {
        return std::string{static_cast<char>(g), static_cast<char>(m)};
      }
    }
  }
  return {};
}

namespace {

// Both overloads below go through this, so the layout without SourceFile can be reached only by
// passing a TagLayout.
TagLayout layout_of(host::Family family) {
  return family == host::Family::Flat ? TagLayout::Flat : TagLayout::GroupedWithSourceFile;
}

}  // namespace

std::optional<Method> read_method(host::Family family, ByteReader& in, std::string& error) {
  return read_method(layout_of(family), in, error);
}

std::string method_tag(host::Family family, Method method) {
  return method_tag(layout_of(family), method);
}

}  // namespace quarvex::simhost
