#!/usr/bin/env python3
"""Writes the benchmark crates: N functions in the shapes of shapes.py, from a fixed seed.

    gen_crate.py N OUT.rs [--plain] [--seed S]   one crate; --plain leaves the attribute out
    gen_crate.py --samples DIR [--seed S]        one annotated item per shape, DIR/<shape>.rs

The annotated crate imports `quarvex_macros::corresponds`; the identity attribute is passed
under the same extern name, so one source serves both attributes. The plain crate holds the
same functions, byte for byte, without the attribute lines."""

import argparse
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shapes  # noqa: E402

DEFAULT_SEED = 20240611
# Methods given to the simulated host on their own, as the compiler hands them to the
# attribute: one constructor, one method with a receiver and a loop, one with a match.
SAMPLE_METHODS = ["new", "read", "rewind"]


def attribute_marker(annotated):
    if annotated:
        return lambda native, indent="": f"{indent}#[corresponds({native})]\n"
    return lambda native, indent="": ""


def generate(n, annotated, seed=DEFAULT_SEED):
    rng = random.Random(seed)
    mark = attribute_marker(annotated)
    names = [name for name, _, _ in shapes.SHAPES]
    weights = [weight for _, weight, _ in shapes.SHAPES]
    renders = dict((name, render) for name, _, render in shapes.SHAPES)
    parts = [shapes.PRELUDE]
    if annotated:
        parts.append("use quarvex_macros::corresponds;\n")
    done = 0
    index = 0
    while done < n:
        shape = rng.choices(names, weights)[0]
        text, count = renders[shape](rng, index, mark, n - done)
        parts.append(text)
        done += count
        index += 1
    return "\n".join(parts)


def samples(seed=DEFAULT_SEED):
    """{shape name: source of one annotated item}, for the bridge-cost program."""
    mark = attribute_marker(True)
    out = {}
    for k, (name, _, render) in enumerate(shapes.SHAPES):
        if name == "impl_block":
            continue
        out[name] = render(random.Random(seed + k), 0, mark, 1)[0]
    for method in SAMPLE_METHODS:
        body = shapes.METHODS[shapes.METHOD_NAMES.index(method)]
        dedented = "".join(line[4:] + "\n" for line in body.splitlines())
        out[f"method_{method}"] = mark(f"xq_reader_{method}") + dedented
    return out


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("n", nargs="?", type=int, help="number of annotated functions")
    parser.add_argument("out", nargs="?", help="the crate root to write")
    parser.add_argument("--plain", action="store_true", help="leave the attribute out")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--samples", metavar="DIR", help="write one item per shape into DIR")
    args = parser.parse_args()
    if args.samples:
        os.makedirs(args.samples, exist_ok=True)
        for name, text in samples(args.seed).items():
            write(os.path.join(args.samples, f"{name}.rs"), text)
        return 0
    if args.n is None or args.out is None or args.n < 1:
        parser.error("give N (at least 1) and OUT, or --samples DIR")
    write(args.out, generate(args.n, not args.plain, args.seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
