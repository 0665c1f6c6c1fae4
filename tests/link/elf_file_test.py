"""The address lookup of elf_file on section tables laid out as the linkers do."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from elf_file import SHF_ALLOC, SHF_TLS, SHF_WRITE, SHT_NOBITS, ElfFile, Section  # noqa: E402

SHT_PROGBITS = 1


def elf_with(sections):
    elf = ElfFile.__new__(ElfFile)
    elf.sections = sections
    return elf


class SectionAt(unittest.TestCase):
    def test_tbss_overlapping_the_next_section_holds_no_address(self):
        # A Release link puts .tbss at the start of the RELRO area, overlapping .data.rel.ro.
        tdata = Section(".tdata", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE | SHF_TLS, 0x1000, 0x1000,
                        0x8, 0, 0)
        tbss = Section(".tbss", SHT_NOBITS, SHF_ALLOC | SHF_WRITE | SHF_TLS, 0x1008, 0x1008,
                       0x40, 0, 0)
        relro = Section(".data.rel.ro", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0x1008, 0x1008,
                        0x100, 0, 0)
        bss = Section(".bss", SHT_NOBITS, SHF_ALLOC | SHF_WRITE, 0x2000, 0x2000, 0x10, 0, 0)
        elf = elf_with([tdata, tbss, relro, bss])
        self.assertEqual(elf.section_at(0x1010).name, ".data.rel.ro")
        self.assertEqual(elf.section_at(0x1000).name, ".tdata")
        # A plain .bss has addresses of its own.
        self.assertEqual(elf.section_at(0x2004).name, ".bss")
        self.assertIsNone(elf.section_at(0x3000))


if __name__ == "__main__":
    unittest.main()
