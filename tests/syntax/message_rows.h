// The rows of every message table, in one shape, so that the catalogue test can see which
// catalogue entry each row produces. Each table's own test checks the message and its span;
// these only hand the rows on.
#pragma once

#include <string>
#include <vector>

namespace quarvex::syntax::testing {

struct MessageRow {
  std::string source;   // one item with a `#[corresponds(...)]` attribute
  std::string message;  // what its expansion reports
  bool invisible_groups = false;
  bool small_stack = false;  // parsed on a 512 KiB stack
};

std::vector<MessageRow> argument_and_item_message_rows();  // messages_test.cpp
std::vector<MessageRow> grammar_message_rows();            // grammar_messages_test.cpp
std::vector<MessageRow> nested_item_message_rows();        // items_test.cpp
std::vector<MessageRow> nesting_message_rows();            // nesting_test.cpp

}  // namespace quarvex::syntax::testing
