#!/usr/bin/env python3
"""The exact bridge traffic of one expansion of each benchmark shape, through the simulated
compiler: round trips and `into_trees` requests, on both bridge families.

    round_trips_by_shape.py BRIDGE_COST WORK_DIR

A change that fetches more (or fewer) trees changes these figures: update the table with the
reason in the commit. The bridge-cost program itself fails an expansion that fetches a
group's trees twice, so every figure here is of groups fetched at most once."""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
sys.path.insert(0, BENCH)
import bridge  # noqa: E402
import gen_crate  # noqa: E402
from toolchain import BenchError  # noqa: E402

# shape: (source bytes, round trips, into_trees), the same on both families. The samples come
# from gen_crate.samples() with its default seed; a different size means the sample changed.
EXPECTED = {
    "async": (400, 21, 13),
    "closures": (518, 28, 21),
    "extern_c": (403, 20, 13),
    "generic_collect": (216, 16, 9),
    "generic_lookup": (332, 17, 10),
    "method_new": (87, 13, 5),
    "method_read": (285, 21, 13),
    "method_rewind": (259, 22, 14),
    "parser": (1305, 46, 39),
    "wrapper_len": (186, 17, 10),
    "wrapper_read": (278, 24, 17),
}


def main():
    bridge_cost, work = sys.argv[1], sys.argv[2]
    samples = os.path.join(work, "samples")
    shutil.rmtree(samples, ignore_errors=True)
    os.makedirs(samples)
    for name, text in gen_crate.samples().items():
        gen_crate.write(os.path.join(samples, f"{name}.rs"), text)
    try:
        rows = bridge.traffic(bridge_cost, samples)
    except BenchError as e:
        print(e)
        return 1
    failures = []
    seen = set()
    for row in rows:
        shape, family = row["shape"], row["family"]
        seen.add(shape)
        got = (row["source_bytes"], row["round_trips"], row["methods"].get("ts_into_trees", 0))
        want = EXPECTED.get(shape)
        if got != want:
            failures.append(f"{shape} ({family}): (source bytes, round trips, into_trees) = {got}, "
                            f"expected {want}")
    for shape in sorted(set(EXPECTED) - seen):
        failures.append(f"{shape}: no such sample any more")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
