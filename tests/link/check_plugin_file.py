#!/usr/bin/env python3
"""Checks on the built plug-in file: what it links, exports and initialises, where its table
lies, and the compiler metadata it carries.

    check_plugin_file.py CONFIG.json CHECK

CONFIG is written by tests/link/CMakeLists.txt; CHECK is one of the names in CHECKS."""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile

from elf_file import (DF_1_NOW, DF_BIND_NOW, DT_FLAGS, DT_FLAGS_1, DT_NEEDED, PT_GNU_RELRO,
                      SHF_ALLOC, SHF_EXECINSTR, SHF_WRITE, SHN_UNDEF, ElfFile)

ALLOWED_NEEDED = {"libc.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2"}
DECLS_RE = re.compile(r"^__rustc_proc_macro_decls_([0-9a-f]{8,16})__$")
STT_OBJECT = 1
STT_FUNC = 2


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def defined_dynamic_symbols(elf):
    return [s for s in elf.symbols(".dynsym") if s.shndx != SHN_UNDEF]


def check_needed(cfg, plugin):
    needed = {v for tag, v in plugin.dynamic() if tag == DT_NEEDED}
    expect("libc.so.6" in needed, f"libc.so.6 is not NEEDED: {sorted(needed)}")
    expect(needed <= ALLOWED_NEEDED, f"unexpected NEEDED entries: {sorted(needed - ALLOWED_NEEDED)}")


def check_exports(cfg, plugin):
    names = sorted(s.name for s in defined_dynamic_symbols(plugin))
    expect(len(names) == 2, f"expected exactly two defined dynamic symbols, got {names}")
    decls = [n for n in names if DECLS_RE.match(n)]
    expect(len(decls) == 1, f"no __rustc_proc_macro_decls_<id>__ symbol among {names}")
    crate_id = DECLS_RE.match(decls[0]).group(1)
    expect(f"rust_metadata_quarvex_macros_{crate_id}" in names,
           f"the metadata symbol does not carry the table's id {crate_id}: {names}")
    # The names are the ones the compiler gave its own build of the stub.
    stub = ElfFile(cfg["stub_library"])
    stub_names = sorted(s.name for s in defined_dynamic_symbols(stub)
                        if s.name.startswith(("__rustc_proc_macro_decls_", "rust_metadata_")))
    expect(names == stub_names, f"exports {names} differ from the stub's {stub_names}")


def table_symbol(plugin):
    return next(s for s in plugin.symbols(".dynsym") if DECLS_RE.match(s.name))


def relro_range(plugin):
    relro = [p for p in plugin.segments if p.type == PT_GNU_RELRO]
    expect(len(relro) == 1, "no GNU_RELRO segment")
    return relro[0].vaddr, relro[0].vaddr + relro[0].memsz


def check_relro(cfg, plugin):
    dynamic = dict(plugin.dynamic())
    expect(dynamic.get(DT_FLAGS, 0) & DF_BIND_NOW or dynamic.get(DT_FLAGS_1, 0) & DF_1_NOW,
           "the file is not linked with -z now (no BIND_NOW)")
    start, end = relro_range(plugin)
    table = table_symbol(plugin)
    expect(table.type == STT_OBJECT and table.size == 16,
           f"the table is not a 16-byte object (type {table.type}, size {table.size})")
    section = plugin.section_at(table.value)
    expect(section is not None and section.name.startswith(".data.rel.ro"),
           f"the table lies in {section and section.name}, not .data.rel.ro")
    expect(start <= table.value and table.value + table.size <= end,
           f"the table at {table.value:#x} is outside GNU_RELRO [{start:#x}, {end:#x})")
    # The entry itself: the table's first word is filled in by a relative relocation.
    entry = relative_relocation_target(plugin, table.value)
    expect(entry is not None, "the table's entry pointer has no relative relocation")
    expect(start <= entry and entry + 56 <= end,
           f"the entry at {entry:#x} is outside GNU_RELRO [{start:#x}, {end:#x})")
    # The Client record's first word: the counters, which the compiler writes and so must not
    # become read-only, or (1.82) the function that returns their address.
    first_word = relative_relocation_target(plugin, entry + 24)
    expect(first_word is not None, "the entry's counters word has no relocation")
    target = plugin.section_at(first_word)
    if cfg["client_record"] == "address":
        expect(target is not None and target.flags & SHF_WRITE and not start <= first_word < end,
               f"the handle counters lie in {target and target.name}, not in writable data")
    else:
        expect(target is not None and target.flags & SHF_EXECINSTR,
               f"the counters getter points into {target and target.name}, not code")


def relative_relocation_target(plugin, where):
    rela = plugin.section(".rela.dyn")
    for off in range(rela.offset, rela.offset + rela.size, 24):
        offset, info, addend = struct.unpack_from("<QQq", plugin.data, off)
        if offset == where and info & 0xFFFFFFFF == 8:  # R_X86_64_RELATIVE
            return addend
    return None


def check_stack_protector(cfg, plugin):
    undefined = {s.name for s in plugin.symbols(".dynsym") if s.shndx == SHN_UNDEF}
    expect("__stack_chk_fail" in undefined, "__stack_chk_fail is not referenced")


def init_functions(elf):
    """Names of the functions listed in .init_array, through the relocations that fill it."""
    section = elf.section(".init_array")
    if section is None:
        return []
    functions = {s.value: s.name for s in elf.symbols(".symtab") if s.type == STT_FUNC}
    expect(functions, "no .symtab to name the .init_array entries with")
    names = []
    for addr in range(section.addr, section.addr + section.size, 8):
        target = relative_relocation_target(elf, addr)
        names.append(functions.get(target, f"{target:#x}" if target is not None else "?"))
    return names


def runtime_members():
    """Source names of the static C++ runtime's members: their initialisers are not ours."""
    members = set()
    for lib in ("libstdc++.a", "libgcc_eh.a", "libgcc.a"):
        path = subprocess.run(["g++", "-print-file-name=" + lib], capture_output=True,
                              text=True, check=True).stdout.strip()
        if os.path.isabs(path):
            out = subprocess.run(["ar", "t", path], capture_output=True, text=True).stdout
            members.update(os.path.splitext(m)[0] for m in out.split())
    return members


def check_initialisers(cfg, plugin):
    for name in (".ctors", ".preinit_array"):
        expect(plugin.section(name) is None, f"the plug-in has a {name} section")
    for obj in cfg["objects"]:
        elf = ElfFile(obj)
        for s in elf.sections:
            expect(not (s.size and (s.name.startswith((".init_array", ".ctors", ".preinit_array")))),
                   f"{obj} has a static initialiser ({s.name})")
    baseline = set(init_functions(ElfFile(cfg["baseline_library"])))
    runtime = runtime_members()
    for name in init_functions(plugin):
        if name in baseline:
            continue
        match = re.match(r"^_GLOBAL__sub_I_(.+)\.(cc|cpp|c)$", name)
        expect(match and match.group(1) in runtime,
               f".init_array entry {name} is neither crtbegin's nor the static C++ runtime's")


def rustc_section(plugin):
    data = plugin.section_bytes(".rustc")
    expect(data is not None, "no .rustc section")
    return data


def check_metadata_frame(cfg, plugin):
    data = rustc_section(plugin)
    section = plugin.section(".rustc")
    expect(not section.flags & SHF_ALLOC, ".rustc is loaded into memory (SHF_ALLOC)")
    header = b"rust\0\0\0" + bytes([int(cfg["metadata_version"])])
    expect(data[:8] == header, f"section header {data[:8]!r}, expected {header!r}")
    length = int.from_bytes(data[8:16], "little")
    expect(length == len(data) - 16, f"length field {length}, section holds {len(data) - 16}")
    blob = data[16:]
    expect(blob[:8] == header, f"the metadata opens with {blob[:8]!r}")
    expect(blob.endswith(b"rust-end-file"), "the metadata does not end with rust-end-file")
    for text in (cfg["version"], "quarvex_macros", "corresponds", "x86_64-unknown-linux-gnu",
                 "quarvex_macros/src/lib.rs"):
        expect(text.encode() in blob, f"the metadata does not mention {text!r}")
    with open(cfg["meta_bin"], "rb") as f:
        expect(f.read() == data, ".rustc differs from the stub's section")
    metadata_symbol = next(s for s in defined_dynamic_symbols(plugin)
                           if s.name.startswith("rust_metadata_"))
    expect(plugin.sections[metadata_symbol.shndx].name == ".rustc"
           and metadata_symbol.size == len(data),
           "the metadata symbol does not cover the .rustc section")


def check_metadata_paths(cfg, plugin):
    data = rustc_section(plugin)
    for path in (cfg["source_dir"], cfg["binary_dir"], os.path.dirname(cfg["meta_bin"])):
        expect(path.encode() not in data, f"the metadata holds the build path {path}")


def check_metadata_reproducible(cfg, plugin):
    with open(cfg["meta_bin"], "rb") as f:
        built = f.read()
    with tempfile.TemporaryDirectory(prefix="quarvex stub ") as tmp:
        for run in ("one", "two"):
            work = os.path.join(tmp, run)
            meta = os.path.join(work, "meta.bin")
            subprocess.run([cfg["cmake"], f"-DRUSTC={cfg['rustc']}",
                            f"-DSTUB_SOURCE={cfg['stub_source']}", f"-DWORK_DIR={work}",
                            f"-DMETA_BIN={meta}", f"-DOBJCOPY={cfg['objcopy']}",
                            f"-DNM={cfg['nm']}", "-P", cfg["transplant_script"]], check=True)
            with open(meta, "rb") as f:
                expect(f.read() == built, f"building the stub again in {work} gave other bytes")


def check_debug_info(cfg, plugin):
    # A Release plug-in is what users ship: no debug sections (0.6 MB instead of 10 MB).
    sections = [s.name for s in plugin.sections if s.name.startswith(".debug_")]
    if cfg.get("build_type") in ("Release", "MinSizeRel"):
        expect(not sections, f"a {cfg['build_type']} plug-in carries {', '.join(sections)}")


CHECKS = {
    "needed": check_needed,
    "exports": check_exports,
    "relro": check_relro,
    "stack_protector": check_stack_protector,
    "initialisers": check_initialisers,
    "metadata_frame": check_metadata_frame,
    "metadata_paths": check_metadata_paths,
    "metadata_reproducible": check_metadata_reproducible,
    "debug_info": check_debug_info,
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CHECKS:
        sys.exit(f"usage: {sys.argv[0]} CONFIG.json {{{'|'.join(CHECKS)}}}")
    with open(sys.argv[1]) as f:
        cfg = json.load(f)
    try:
        CHECKS[sys.argv[2]](cfg, ElfFile(cfg["plugin"]))
    except CheckFailed as failure:
        sys.exit(f"FAIL {sys.argv[2]}: {failure}")
    print(f"ok {sys.argv[2]}")


if __name__ == "__main__":
    main()
