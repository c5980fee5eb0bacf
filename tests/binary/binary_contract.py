"""What the host and Windows see of the built module, read from the file itself,
and the export list that it is built from.

    binary_contract.py PATH/TO/Orvane.dll PATH/TO/orvane.def [unittest options]
"""
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

# The host calls these by name; their ordinals are part of the module's face too.
# The tests' one other copy is tests/common/plugin_exports.h.
EXPORTS = [
    "BKC_OnStart", "BKC_OnExit", "BKC_OnMenuInit", "BKC_OnOpenFolder", "BKC_OnOpenMail",
    "BKC_OnEveryMinute", "BKC_OnOpenCompose", "BKC_OnOutgoing", "BKC_OnKeyDispatch",
    "BKC_OnRetrieve", "BKC_OnSend", "BKC_OnFinishRetrieve", "BKC_OnPlugInSetup",
    "BKC_OnPlugInInfo", "BKC_OnDragDrop", "BKC_OnBeforeFilter2",
]

# Every function the module may import, by DLL: parts of Windows, each known to
# be there on Windows Vista, the oldest system the install notes name (SRW locks
# and InitOnceExecuteOnce came with it). A C++ runtime DLL (libstdc++, libgcc_s,
# libwinpthread) is no part of Windows; a new function joins its DLL here only
# once it is known to be on Vista.
VISTA_IMPORTS = {
    "kernel32.dll": {
        "AcquireSRWLockExclusive", "AcquireSRWLockShared", "DeleteCriticalSection", "EnterCriticalSection",
        "FreeLibrary", "GetLastError", "GetModuleFileNameA", "GetModuleHandleA", "GetPrivateProfileStringA",
        "GetProcAddress", "InitOnceExecuteOnce", "InitializeCriticalSection", "IsDBCSLeadByte",
        "LeaveCriticalSection", "LoadLibraryA", "MultiByteToWideChar", "ReleaseSRWLockExclusive",
        "ReleaseSRWLockShared", "Sleep", "TlsAlloc", "TlsFree", "TlsGetValue", "TlsSetValue", "VirtualProtect",
        "VirtualQuery", "WideCharToMultiByte", "WritePrivateProfileStringA", "lstrcmpA", "lstrlenA",
    },
    "msvcrt.dll": {
        "_amsg_exit", "_initterm", "_iob", "_lock", "_unlock", "abort", "calloc", "free", "fwrite", "malloc",
        "memchr", "memcpy", "memmove", "memset", "realloc", "strcmp", "strcpy", "strlen", "strncmp", "vfprintf",
    },
    "user32.dll": {"wsprintfA"},
    "version.dll": {"GetFileVersionInfoA", "GetFileVersionInfoSizeA", "VerQueryValueA"},
}

# The version resource's string table, in the ANSI code page the host reads it in.
VERSION_STRINGS = {
    "Comments": "Becky!での開封確認メールの送信エラーを強制的に解除するプラグインです。",
    "CompanyName": "Orvane Project",
    "FileDescription": "Becky! Orvane プラグイン",
    "FileVersion": "1, 1, 0, 0",
    "InternalName": "Orvane.dll",
    "OriginalFilename": "Orvane.dll",
    "ProductName": "Orvane プラグイン",
    "ProductVersion": "1, 1, 0, 0",
}

MODULE = None
DEF_FILE = None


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
        self.assertEqual(imported - set(VISTA_IMPORTS), set(), "not system DLLs")
        delayed = getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])
        self.assertEqual([entry.dll for entry in delayed], [])

    def test_every_imported_function_is_one_that_windows_vista_has(self):
        for entry in self.pe.DIRECTORY_ENTRY_IMPORT:
            dll = entry.dll.decode().lower()
            with self.subTest(dll):
                # By ordinal, a function has no name to look up: it may be anything.
                names = {symbol.name.decode() if symbol.name else f"ordinal {symbol.ordinal}"
                         for symbol in entry.imports}
                unknown = sorted(names - VISTA_IMPORTS.get(dll, set()))
                self.assertEqual(unknown, [], f"{dll} imports not known to be on Windows Vista: "
                                 "check each there, then add it to VISTA_IMPORTS")

    def test_header_asks_for_no_windows_later_than_vista(self):
        header = self.pe.OPTIONAL_HEADER
        for field in ("OperatingSystem", "Subsystem"):
            with self.subTest(field):
                version = (getattr(header, f"Major{field}Version"), getattr(header, f"Minor{field}Version"))
                self.assertLessEqual(version, (6, 0), f"the {field} version asks for a Windows later than Vista")

    def test_the_def_file_gives_each_callback_its_ordinal_undecorated(self):
        with open(DEF_FILE, encoding="ascii") as file:
            lines = [line.split() for line in file if line.strip()]
        self.assertEqual(lines[:2], [["LIBRARY", "Orvane.dll"], ["EXPORTS"]])
        found = []
        for words in lines[2:]:
            with self.subTest(" ".join(words)):
                # NAME = NAME@BYTES @ORDINAL: the plain name for the stdcall symbol.
                self.assertEqual(len(words), 4)
                self.assertEqual(words[1], "=")
                self.assertRegex(words[2], "^" + words[0] + "@[0-9]+$")
                found.append((int(words[3].lstrip("@")), words[0]))
        self.assertEqual(found, list(enumerate(EXPORTS, start=1)))

    def resource(self, type_id, name_id):
        """The languages and bytes of one resource, by type and integer name."""
        found = {}
        for kind in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if kind.id != type_id:
                continue
            for name in kind.directory.entries:
                if name.id != name_id:
                    continue
                for language in name.directory.entries:
                    data = language.data.struct
                    found[language.id] = self.pe.get_data(data.OffsetToData, data.Size)
        return found

    def test_version_resource_is_japanese_and_describes_the_plug_in(self):
        self.assertEqual(list(self.resource(16, 1)), [0x0411])
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010001, 0))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010001, 0))
        self.assertEqual((fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype),
                         (0x17, 0, 0x4, 0x2, 0))
        self.assertEqual((fixed.FileDateMS, fixed.FileDateLS), (0, 0))

        tables = [table for info in self.pe.FileInfo[0] if info.Key == b"StringFileInfo"
                  for table in info.StringTable]
        self.assertEqual([table.LangID for table in tables], [b"041104b0"])
        values = {key.decode(): value.decode() for key, value in tables[0].entries.items()}
        for key, expected in VERSION_STRINGS.items():
            with self.subTest(key):
                self.assertEqual(values.get(key), expected)
        self.assertEqual(len(values["Comments"].encode("cp932")), 70)
        self.assertIn("Orvane Project", values["LegalCopyright"])
        self.assertEqual(list(values), ["Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
                                        "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"])

        translations = [var.entry for info in self.pe.FileInfo[0] if info.Key == b"VarFileInfo" for var in info.Var]
        self.assertEqual(translations, [{b"Translation": "0x0411 0x04b0"}])

    def test_manifest_asks_for_the_callers_rights_and_nothing_else(self):
        manifests = self.resource(24, 2)
        self.assertEqual(list(manifests), [0x0409])
        root = ElementTree.fromstring(manifests[0x0409])
        asm = "{urn:schemas-microsoft-com:asm.v1}"
        self.assertEqual(root.get("manifestVersion"), "1.0")
        levels = [element for element in root.iter() if element.tag.endswith("requestedExecutionLevel")]
        self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels], [("asInvoker", "false")])
        self.assertEqual(root.findall(f"{asm}dependency"), [])


if __name__ == "__main__":
    MODULE = sys.argv.pop(1)
    DEF_FILE = sys.argv.pop(1)
    unittest.main(verbosity=2)
