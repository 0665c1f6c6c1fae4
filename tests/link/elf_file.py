"""A minimal ELF64 little-endian reader: sections, segments, symbols and dynamic entries,
enough to check the shape of the plug-in file without depending on readelf's text output."""

import struct
from dataclasses import dataclass

SHF_WRITE = 0x1
SHF_ALLOC = 0x2
SHF_EXECINSTR = 0x4
SHF_TLS = 0x400
SHT_NOBITS = 8
PT_LOAD = 1
PT_GNU_RELRO = 0x6474E552
DT_NEEDED = 1
DT_FLAGS = 30
DT_FLAGS_1 = 0x6FFFFFFB
DF_BIND_NOW = 0x8
DF_1_NOW = 0x1
SHN_UNDEF = 0


@dataclass
class Section:
    name: str
    type: int
    flags: int
    addr: int
    offset: int
    size: int
    link: int
    entsize: int


@dataclass
class Segment:
    type: int
    offset: int
    vaddr: int
    filesz: int
    memsz: int


@dataclass
class Symbol:
    name: str
    value: int
    size: int
    type: int  # STT_*
    bind: int  # STB_*
    shndx: int


class ElfFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x7fELF" or self.data[4] != 2 or self.data[5] != 1:
            raise ValueError(f"{path}: not a little-endian ELF64 file")
        (self.type, _machine, _version, _entry, phoff, shoff, _flags, _ehsize, phentsize, phnum,
         shentsize, shnum, shstrndx) = struct.unpack_from("<HHIQQQIHHHHHH", self.data, 16)
        raw = [struct.unpack_from("<IIQQQQIIQQ", self.data, shoff + i * shentsize)
               for i in range(shnum)]
        names = raw[shstrndx][4] if shnum else 0
        self.sections = [
            Section(self._cstr(names + r[0]), r[1], r[2], r[3], r[4], r[5], r[6], r[9])
            for r in raw
        ]
        self.segments = []
        for i in range(phnum):
            p = struct.unpack_from("<IIQQQQQQ", self.data, phoff + i * phentsize)
            self.segments.append(Segment(p[0], p[2], p[3], p[5], p[6]))

    def _cstr(self, offset):
        end = self.data.index(b"\0", offset)
        return self.data[offset:end].decode("utf-8", "replace")

    def section(self, name):
        return next((s for s in self.sections if s.name == name), None)

    def section_bytes(self, name):
        s = self.section(name)
        return None if s is None else self.data[s.offset:s.offset + s.size]

    def section_at(self, addr):
        """The allocated section holding the virtual address `addr`. A `.tbss` (thread-local,
        no file bytes) takes no address space in the image: its range overlaps whatever
        follows it, so it never holds an address."""
        for s in self.sections:
            if s.flags & SHF_TLS and s.type == SHT_NOBITS:
                continue
            if s.flags & SHF_ALLOC and s.size and s.addr <= addr < s.addr + s.size:
                return s
        return None

    def symbols(self, table):
        s = self.section(table)
        if s is None:
            return []
        strtab = self.sections[s.link]
        result = []
        for off in range(s.offset, s.offset + s.size, s.entsize):
            name, info, _other, shndx, value, size = struct.unpack_from("<IBBHQQ", self.data, off)
            result.append(Symbol(self._cstr(strtab.offset + name), value, size, info & 0xF,
                                 info >> 4, shndx))
        return result[1:]  # entry 0 is the null symbol

    def dynamic(self):
        """(tag, value) pairs of the dynamic section, strings resolved for DT_NEEDED."""
        s = self.section(".dynamic")
        if s is None:
            return []
        dynstr = self.section(".dynstr")
        entries = []
        for off in range(s.offset, s.offset + s.size, 16):
            tag, value = struct.unpack_from("<qQ", self.data, off)
            if tag == 0:
                break
            if tag == DT_NEEDED:
                value = self._cstr(dynstr.offset + value)
            entries.append((tag, value))
        return entries
