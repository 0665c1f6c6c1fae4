// The message catalogue against the message tables: every entry is produced by at least one row,
// so no message text goes untested, and the catalogue holds nothing the parser cannot say.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "simhost/sim_host.h"
#include "src/error_tokens.h"
#include "syntax/item_fn.h"
#include "syntax/messages.h"
#include "tests/syntax/message_rows.h"
#include "tests/syntax/small_stack.h"

namespace quarvex::syntax {
namespace {

using testing::MessageRow;

// The source taken apart at its `#[corresponds...]` attribute, as text: the argument between
// the parentheses (empty without them), the item without the attribute.
struct Streams {
  std::string args, item;
};

Streams split_source(const std::string& source) {
  const std::string head = "#[corresponds";
  std::size_t at = source.find(head);
  EXPECT_NE(at, std::string::npos) << source;
  std::size_t p = at + head.size();
  Streams s;
  if (source[p] == '(') {
    int depth = 0;
    std::size_t open = p;
    for (; p < source.size(); ++p) {
      if (source[p] == '(') ++depth;
      if (source[p] == ')' && --depth == 0) break;
    }
    s.args = source.substr(open + 1, p - open - 1);
    ++p;
  }
  EXPECT_EQ(source[p], ']') << source;
  s.item = source.substr(0, at) + source.substr(p + 1);
  return s;
}

// Runs the two reads of the expansion on the row and gives the entry its failure came from.
std::optional<MessageKind> produced_entry(const MessageRow& row) {
  Streams streams = split_source(row.source);
  std::optional<MessageKind> produced;
  simhost::Expansion e;
  auto run = [&] {
    simhost::SimHost host(host::Family::Flat, {.invisible_groups = row.invisible_groups});
    e = host.with_call(streams.args, streams.item,
                       [&](host::TokenStream args, host::TokenStream item) {
                         auto name = parse_identifier(std::move(args));
                         if (!name) {
                           produced = name.error().first().kind;
                           return error_tokens(name.error());
                         }
                         auto function = parse_function_item(std::move(item));
                         if (!function) {
                           produced = function.error().first().kind;
                           return error_tokens(function.error());
                         }
                         return function->take_source();
                       });
  };
  if (row.small_stack) {
    testing::on_small_stack(512, run);
  } else {
    run();
  }
  // The same message as the table's own test sees: the row was taken apart faithfully.
  EXPECT_EQ(e.errors.size(), 1u);
  if (!e.errors.empty()) {
    EXPECT_EQ(e.errors[0].message, row.message);
  }
  return produced;
}

std::vector<MessageRow> every_row() {
  std::vector<MessageRow> rows;
  for (auto table : {testing::argument_and_item_message_rows, testing::grammar_message_rows,
                     testing::nested_item_message_rows, testing::nesting_message_rows}) {
    std::vector<MessageRow> more = table();
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

// Entries that no row produces, each with the reason. Keeping them listed here (and checking that
// they stay unproduced) means a new entry cannot slip in untested.
struct Unproduced {
  MessageKind kind;
  const char* why;
};
const Unproduced kUnproduced[] = {
    // Every call site peeks for the token before it takes it.
    {MessageKind::ExpectedIdent, "taken only after a peek for an identifier"},
    {MessageKind::ExpectedLiteral, "taken only after a peek for a literal"},
    {MessageKind::ExpectedStringLiteral, "taken only after a peek for a string literal"},
    {MessageKind::ExpectedTokenTree, "taken only inside a group that is not empty"},
    {MessageKind::ExpectedInvisibleGroup, "entered only after a peek for an invisible group"},
    {MessageKind::UnexpectedEndOfInput,
     "a lookahead that named no alternative: only a generic argument already peeked for"},
    // A defect of the grammar, not of the input: the step guard's own test makes a loop stand
    // still on purpose.
    {MessageKind::ParserStuck, "no input makes a grammar loop stand still"},
};

bool is_unproduced(std::size_t kind) {
  return std::any_of(std::begin(kUnproduced), std::end(kUnproduced),
                     [&](const Unproduced& u) { return static_cast<std::size_t>(u.kind) == kind; });
}

TEST(MessageCatalogue, EveryEntryIsProducedByARowOfTheMessageTables) {
  std::array<int, kMessageKindCount> rows_per_entry{};
  for (const MessageRow& row : every_row()) {
    SCOPED_TRACE(row.source.substr(0, 80));
    std::optional<MessageKind> kind = produced_entry(row);
    ASSERT_TRUE(kind.has_value());
    ++rows_per_entry[static_cast<std::size_t>(*kind)];
  }
  for (std::size_t i = 0; i < kMessageKindCount; ++i) {
    const std::string entry = std::string(message_name(static_cast<MessageKind>(i))) + ": \"" +
                              std::string(kMessageTexts[i]) + "\"";
    if (is_unproduced(i)) {
      EXPECT_EQ(rows_per_entry[i], 0) << entry << " has a row now: take it off the list";
    } else {
      EXPECT_GT(rows_per_entry[i], 0) << "no row produces " << entry;
    }
  }
}

TEST(MessageCatalogue, PlacesAreFilledInOrder) {
  EXPECT_EQ(Message(MessageKind::FoundKeyword, "fn").text(),
            "expected identifier, found keyword `fn`");
  EXPECT_EQ(
      Message(MessageKind::ExpectedEitherAlternative, Fill::named(","), Fill::named(">")).text(),
      "expected `,` or `>`");
  EXPECT_EQ(Message(MessageKind::ExpectedCurlyBraces).at_end_of_input().text(),
            "unexpected end of input, expected curly braces");
  EXPECT_EQ(Message(MessageKind::ExpectedCurlyBraces).at_end_of_input().kind(),
            MessageKind::ExpectedCurlyBraces);
}

}  // namespace
}  // namespace quarvex::syntax
