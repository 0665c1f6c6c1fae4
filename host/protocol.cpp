#include "host/protocol.h"

namespace quarvex::host {
namespace {

constexpr MethodTag grouped(std::uint8_t group, std::uint8_t method) {
  return {{group, method}, 2};
}
constexpr MethodTag flat(std::uint8_t tag) {
  return {{tag, 0}, 1};
}

// Order of entries: the order of `Method`.
constexpr Protocol kGrouped{
    Family::Grouped,
    /*reversed_arguments=*/true,
    /*parse_errors_carry_text=*/false,
    {
        grouped(0, 4),  // FreeFunctions::literal_from_str
        grouped(1, 0),  // TokenStream::drop
        grouped(1, 1),  // TokenStream::clone
        grouped(1, 2),  // TokenStream::is_empty
        grouped(1, 4),  // TokenStream::from_str
        grouped(1, 5),  // TokenStream::to_string
        grouped(1, 6),  // TokenStream::from_token_tree
        grouped(1, 7),  // TokenStream::concat_trees
        grouped(1, 8),  // TokenStream::concat_streams
        grouped(1, 9),  // TokenStream::into_trees
        grouped(4, 0),  // Symbol::normalize_and_validate_ident
    },
};

constexpr Protocol kFlat{
    Family::Flat,
    /*reversed_arguments=*/false,
    /*parse_errors_carry_text=*/true,
    {
        flat(3),   // literal_from_str
        flat(5),   // ts_drop
        flat(6),   // ts_clone
        flat(7),   // ts_is_empty
        flat(9),   // ts_from_str
        flat(10),  // ts_to_string
        flat(11),  // ts_from_token_tree
        flat(12),  // ts_concat_trees
        flat(13),  // ts_concat_streams
        flat(14),  // ts_into_trees
        flat(31),  // symbol_normalize_and_validate_ident
    },
};

}  // namespace

const Protocol& protocol_for(Family family) {
  return family == Family::Grouped ? kGrouped : kFlat;
}

}  // namespace quarvex::host
