// Every method the compiler's bridge serves, and how each layout numbers them: the grouped
// family (rustc 1.82 to 1.94, with or without the SourceFile group) with a (group, method) tag
// pair, the flat family (1.95+) with one tag byte. Written from the compiler's side,
// independent of the client's tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/protocol.h"
#include "simhost/bridge_release.h"
#include "simhost/wire_bytes.h"

namespace quarvex::simhost {

enum class Method : std::uint8_t {
  FreeFunctionsDrop,
  InjectedEnvVar,
  TrackEnvVar,
  TrackPath,
  LiteralFromStr,
  EmitDiagnostic,
  TsDrop,
  TsClone,
  TsIsEmpty,
  TsExpandExpr,
  TsFromStr,
  TsToString,
  TsFromTokenTree,
  TsConcatTrees,
  TsConcatStreams,
  TsIntoTrees,
  SourceFileDrop,
  SourceFileClone,
  SourceFileEq,
  SourceFilePath,
  SourceFileIsReal,
  SpanDebug,
  SpanSourceFile,
  SpanParent,
  SpanSource,
  SpanByteRange,
  SpanStart,
  SpanEnd,
  SpanLine,
  SpanColumn,
  SpanFile,
  SpanLocalFile,
  SpanJoin,
  SpanSubspan,
  SpanResolvedAt,
  SpanSourceText,
  SpanSaveSpan,
  SpanRecoverProcMacroSpan,
  SymbolNormalizeAndValidateIdent,
};

const char* method_name(Method method);

// Reads the method tag at the start of a request; nullopt (with a description in `error`)
// for a tag the layout does not know.
std::optional<Method> read_method(TagLayout layout, ByteReader& in, std::string& error);
std::optional<Method> read_method(host::Family family, ByteReader& in, std::string& error);

// The tag bytes of a method in a layout (tests build requests with them); empty when the
// layout has no such method. A family stands for its layout up to 1.87 or from 1.95.
std::string method_tag(TagLayout layout, Method method);
std::string method_tag(host::Family family, Method method);

}  // namespace quarvex::simhost
