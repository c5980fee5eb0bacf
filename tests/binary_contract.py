"""What the host and Windows see of the built module, read from the file itself.

    binary_contract.py PATH/TO/Orvane.dll [unittest options]
"""
import sys
import unittest

import pefile

# The host calls these by name; their ordinals are part of the module's face too.
EXPORTS = [
    "BKC_OnStart", "BKC_OnExit", "BKC_OnMenuInit", "BKC_OnOpenFolder", "BKC_OnOpenMail",
    "BKC_OnEveryMinute", "BKC_OnOpenCompose", "BKC_OnOutgoing", "BKC_OnKeyDispatch",
    "BKC_OnRetrieve", "BKC_OnSend", "BKC_OnFinishRetrieve", "BKC_OnPlugInSetup",
    "BKC_OnPlugInInfo", "BKC_OnDragDrop", "BKC_OnBeforeFilter2",
]

# Every DLL the module may import: parts of Windows, present on every system.
# A C++ runtime DLL here (libstdc++, libgcc_s, libwinpthread) would not be.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "version.dll"}

MODULE = None


class OrvaneBinary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(MODULE)

    def test_export_directory_names_the_module(self):
        self.assertEqual(self.pe.DIRECTORY_ENTRY_EXPORT.name, b"Orvane.dll")

    def test_exactly_the_sixteen_callbacks_at_ordinals_1_to_16(self):
        exports = sorted(self.pe.DIRECTORY_ENTRY_EXPORT.symbols, key=lambda s: s.ordinal)
        found = [(s.ordinal, s.name.decode() if s.name else None) for s in exports]
        self.assertEqual(found, list(enumerate(EXPORTS, start=1)))
        code = [s for s in self.pe.sections if s.Characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]]
        for symbol in exports:
            with self.subTest(symbol.name):
                self.assertIsNone(symbol.forwarder)
                self.assertTrue(any(s.contains_rva(symbol.address) for s in code), "not in the module's code")

    def test_imports_name_only_system_dlls(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertIn("kernel32.dll", imported)
        self.assertEqual(imported - SYSTEM_DLLS, set(), "not system DLLs")
        delayed = getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])
        self.assertEqual([entry.dll for entry in delayed], [])


if __name__ == "__main__":
    MODULE = sys.argv.pop(1)
    unittest.main(verbosity=2)
