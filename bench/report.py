"""The benchmark's figures as Markdown (bench/RESULTS.md)."""

import math

TARGET_RELEASE, TARGET_N = "1.95.0", 5000
TARGET_RATIO, TARGET_EXPONENT = 2.0, 1.05
TYPICAL_SHAPE = "wrapper_read"
NOTES_HEADING = "## Notes"


def fmt(value, digits=1):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "n/a"
    return f"{value:.{digits}f}"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def target_rows(timings):
    """The two targets, from the 1.95.0 compiler's figures when it was measured."""
    run = next((t for t in timings if t["release"] == TARGET_RELEASE), None)
    if run is None:
        return []
    at = run["sizes"].get(TARGET_N)
    rows = []
    if at:
        ratio = at["ratio"]["expand"]
        met = "met" if ratio <= TARGET_RATIO else "not met"
        rows.append([f"expansion overhead (c−a) / identity overhead (b−a), N = {TARGET_N}",
                     f"≤ {TARGET_RATIO:g}", fmt(ratio, 2), met if not math.isnan(ratio) else "n/a"])
    exponent = run["exponent"]["c-a"]
    if exponent is not None:
        met = "met" if exponent <= TARGET_EXPONENT else "not met"
        rows.append(["growth exponent of the expansion overhead (c−a)",
                     f"≤ {TARGET_EXPONENT:g}", fmt(exponent, 3), met])
    return rows


def compiler_section(run):
    out = [f"## rustc {run['release']}", "", f"`{run['version']}`, {run['family']}.", ""]
    rows = []
    for n, s in sorted(run["sizes"].items()):
        rows.append([n, fmt(s["a"]["expand"] * 1e3), fmt(s["b"]["expand"] * 1e3),
                     fmt(s["c"]["expand"] * 1e3), fmt(s["b-a"]["expand"] * 1e3),
                     fmt(s["c-a"]["expand"] * 1e3), fmt(s["c-a spread"] * 1e3),
                     fmt(s["ratio"]["expand"], 2), fmt(s["b-a"]["expand"] / n * 1e6),
                     fmt(s["c-a"]["expand"] / n * 1e6)])
    out += ["Compiler's own `expand_crate` time, medians in ms (IQR: interquartile range of the "
            "per-round c−a):", "",
            table(["N", "a", "b", "c", "b−a", "c−a", "IQR c−a", "(c−a)/(b−a)", "b−a µs/fn",
                   "c−a µs/fn"], rows), ""]
    rows = []
    for n, s in sorted(run["sizes"].items()):
        rows.append([n, fmt(s["a"]["wall"], 3), fmt(s["b"]["wall"], 3), fmt(s["c"]["wall"], 3),
                     fmt(s["b-a"]["wall"] * 1e3), fmt(s["c-a"]["wall"] * 1e3),
                     fmt(s["b-a"]["cpu"] * 1e3), fmt(s["c-a"]["cpu"] * 1e3),
                     fmt(s["a"]["rss_kb"] / 1024), fmt(s["b"]["rss_kb"] / 1024),
                     fmt(s["c"]["rss_kb"] / 1024)])
    out += ["The whole compile: wall time (medians; a–c in s, overheads in ms), its CPU time "
            "(user + system) overheads in ms, which other load on the machine disturbs less, and "
            "peak RSS (medians, MB):", "",
            table(["N", "a", "b", "c", "wall b−a", "wall c−a", "CPU b−a", "CPU c−a", "RSS a",
                   "RSS b", "RSS c"], rows), ""]
    out += diagnostic_lines(run)
    e = run["exponent"]
    out += [f"Growth over N (least-squares exponent of overhead against N): expansion c−a "
            f"{fmt(e['c-a'], 3)}, b−a {fmt(e['b-a'], 3)}; wall c−a {fmt(e['wall c-a'], 3)}.", ""]
    fits = [(key, line) for key, line in run["lines"].items() if line]
    if fits:
        out += ["Expansion overhead as a line, fixed + N × per function (least squares): "
                + "; ".join(f"{key} {fmt(fixed * 1e3)} ms + {fmt(slope * 1e6)} µs/fn"
                            for key, (fixed, slope) in fits) + ".", ""]
    return out


def diagnostic_lines(run):
    """The split of the library's expansion overhead at the size where d, e and f were timed."""
    at = [(n, s) for n, s in sorted(run["sizes"].items()) if "d" in s and "e" in s]
    if not at:
        return []
    n, s = at[0]
    us = lambda key: s[key]["expand"] / n * 1e6  # noqa: E731
    rss = lambda v: fmt((s[v]["rss_kb"] - s["a"]["rss_kb"]) / 1024)  # noqa: E731
    # Reading every token and emitting the output, each over the identity floor.
    bound = us("d-a") + us("e-a") - us("b-a")
    rows = [["b: identity", fmt(us("b-a")), "1.00", rss("b")],
            ["d: walk (reads every token)", fmt(us("d-a")), fmt(us("d-a") / us("b-a"), 2), rss("d")],
            ["e: prepend (the output, reads nothing)", fmt(us("e-a")), fmt(us("e-a") / us("b-a"), 2),
             rss("e")],
            ["d + e − b: reads every token and emits the output", fmt(bound),
             fmt(bound / us("b-a"), 2), ""]]
    if "f" in s:
        rows.append(["f: printed (reads the item as text, emits the output, parses nothing)",
                     fmt(us("f-a")), fmt(us("f-a") / us("b-a"), 2), rss("f")])
    rows.append(["c: quarvex_macros", fmt(us("c-a")), fmt(us("c-a") / us("b-a"), 2), rss("c")])
    return [f"Diagnostic attributes at N = {n}: expansion overhead over a, per function, and peak "
            "RSS over a:", "",
            table(["attribute", "µs/fn", "× identity", "RSS MB"], rows), ""]


def bridge_section(bridge):
    flat = {r["shape"]: r for r in bridge["traffic"] if r["family"] == "flat"}
    grouped = {r["shape"]: r for r in bridge["traffic"] if r["family"] == "grouped"}
    instr = bridge.get("instructions", {})
    rows = []
    for shape, r in flat.items():
        g = grouped.get(shape, {})
        i = instr.get(shape, {})
        methods = ", ".join(f"{name} {count}" for name, count in
                            sorted(r["methods"].items(), key=lambda x: -x[1]))
        rows.append([shape, r["source_bytes"], r["round_trips"], g.get("round_trips", "n/a"),
                     r["request_bytes"], r["reply_bytes"], methods,
                     i.get("plugin", "n/a"), i.get("server", "n/a"), i.get("total", "n/a")])
    out = ["## Bridge cost per expansion (simulated compiler)", "",
           "Round trips and bytes of one expansion of one item of each shape "
           "(`quarvex-bridge-cost`, the items `gen_crate.py --samples` writes); request and reply "
           "bytes and the method calls are the flat family's. Instructions per expansion "
           "(callgrind, flat family): the plug-in alone, the simulated compiler serving its "
           "requests, and the whole expansion through the simulated compiler (which also "
           "records a dump of the result).", "",
           table(["shape", "source bytes", "round trips (flat)", "round trips (grouped)",
                  "request bytes", "reply bytes", "methods", "instr. plug-in",
                  "instr. server", "instr. total"], rows), ""]
    if bridge.get("buckets"):
        out += [f"Where the plug-in's own instructions go, typical function ({TYPICAL_SHAPE}, "
                "exclusive cost by function name):", "",
                table(["part", "share"], [[b, f"{share * 100:.1f} %"]
                                          for b, share in bridge["buckets"]]), ""]
    if bridge.get("functions"):
        out += ["Its most expensive functions (exclusive cost):", "",
                table(["function", "share"], [[f"`{name}`", f"{share * 100:.1f} %"]
                                              for name, share in bridge["functions"]]), ""]
    return out


def render(meta, timings, bridge, notes):
    out = ["# Compile-time cost of `#[corresponds]`", "",
           f"Reproduce: `{meta['command']}`", "",
           f"- Date: {meta['date']}",
           f"- Machine: {meta['machine']}",
           f"- Load average before / after: {meta['load_before']} / {meta['load_after']} "
           "(other work on the machine shows up as noise)",
           f"- Library: {meta['library']}",
           f"- Crates: `bench/gen_crate.py` seed {meta['seed']}, N functions with "
           "`#[corresponds(...)]` in the shapes of `bench/shapes.py`. a = the same crate "
           "without the attribute, b = the identity attribute `bench/identity/lib.rs` (built "
           "by the same compiler, `-C opt-level=3`), c = quarvex_macros; at one size also d = "
           "`bench/walk/lib.rs`, which reads every token over the bridge and returns the item, "
           "e = `bench/prepend/lib.rs`, which puts the library's three doc attributes in "
           "front of the item without reading it, and f = `bench/printed/lib.rs`, which has "
           "the compiler print the item as text (the cheapest way to look at all of it) and "
           "emits the same output as e.",
           f"- Runs: `rustc --edition 2021 --crate-type lib --emit=metadata`, "
           f"{meta['warmup']} warm-up and {meta['runs']} measured rounds of a, b, c interleaved "
           "per N; medians. Overheads (b−a, c−a) are medians of the per-round differences.", ""]
    targets = target_rows(timings)
    if targets:
        out += [f"## Targets (rustc {TARGET_RELEASE})", "",
                table(["figure", "target", "measured", ""], targets), ""]
    for run in timings:
        out += compiler_section(run)
    if bridge:
        out += bridge_section(bridge)
    text = "\n".join(out).rstrip() + "\n"
    if notes:
        text += "\n" + notes.rstrip() + "\n"
    return text


def kept_notes(previous_text):
    """What follows the figures of this runner in an earlier results file, kept across runs:
    the Cargo package's figures (bench/cargo.py) and the hand-written notes."""
    found = [at for at in (previous_text.find("\n" + heading)
                           for heading in ("## Cargo package", NOTES_HEADING)) if at >= 0]
    return previous_text[min(found) + 1:] if found else ""
