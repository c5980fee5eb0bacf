"""The project's commands refuse, before they start, what they cannot do well:
an argument that a command does not take, scripts/fuzz a time that is no
number of seconds, scripts/release a tree with changes that are not committed,
unless it is asked for in so many words, or a tree without git history,
scripts/wine-run a prefix that cannot be made or a machine without Wine. Each
answers --help with its usage. scripts/release signs Orvane.dll when given a
certificate: a throwaway one, made here with openssl, under a throwaway
certificate authority that osslsigncode verify is told to trust.

    scripts_test.py [Usage | Fuzz | Release | Sign | WineRun]
"""
import hashlib
import os
import signal
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def run(command, cwd, limit, environment=None):
    """Runs the command to its end, or ends it and all it started after `limit` seconds."""
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          start_new_session=True, env=environment) as process:
        try:
            out, err = process.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise AssertionError(f"{command} still ran after {limit} s")
    return process.returncode, out, err


def append(path, text):
    with path.open("a") as file:
        file.write(text)


class Usage(unittest.TestCase):
    # Each command, its usage, and arguments that it does not take.
    COMMANDS = [
        ("bench", "[--quick]", [["--quick", "--quick"], ["quick"]]),
        ("build", "[TARGET...]", [["--help-me"], ["-v"], ["--target", "Orvane"], ["Orvane", "--target"]]),
        ("check-reproducible", "", [["x"]]),
        ("demo", "", [["--verbose"]]),
        ("fuzz", "[SECONDS]: seconds per target, a whole number from 1 to 9999999 (60 by default)", [["-5"]]),
        ("lint", "", [["frame/"]]),
        ("release", "[--with-uncommitted-changes] [--sign PKCS12 [--password-file FILE] [--timestamp URL]]",
         [["--force"], ["--sign"], ["--sign", ""], ["--timestamp", "http://localhost/"], ["--password-file", "p"]]),
        ("setup", "KIND... (KIND: windows, wine, release, native, fuzz, lint, bench)", [[]]),
        ("snapshot-clone", "DIR...", [[], ["--frob"]]),
        ("test", "", [["--quick"]]),
        ("wine-run", "--prefix DIR PROGRAM [ARGS...]", [[], ["--prefix", "p"], ["cmd"]]),
    ]

    def test_answers_help_and_refuses_what_it_does_not_take(self):
        for name, arguments, wrong in self.COMMANDS:
            usage = f"usage: scripts/{name}{' ' if arguments else ''}{arguments}\n"
            for ask in (["--help"], ["-h"]):
                with self.subTest(name, arguments=ask):
                    # At once, before anything is installed, built or run.
                    code, out, err = run([f"scripts/{name}", *ask], ROOT, 20)
                    self.assertEqual((code, err), (0, ""))
                    self.assertTrue(out.startswith(usage), out)
                    self.assertGreater(len(out.splitlines()), 1, "the usage alone, without what the command does")
            for arguments in wrong:
                with self.subTest(name, arguments=arguments):
                    self.assertEqual(run([f"scripts/{name}", *arguments], ROOT, 20), (2, "", usage))

    def test_setup_names_a_kind_that_it_does_not_know(self):
        self.assertEqual(run(["scripts/setup", "wine", "--frob"], ROOT, 20),
                         (2, "", "setup: unknown kind '--frob' (the kinds: windows, wine, release, native, fuzz,"
                                 " lint, bench)\n"))


class WineRun(unittest.TestCase):
    def test_says_why_a_prefix_cannot_be_made(self):
        with tempfile.TemporaryDirectory(prefix="orvane-wine-run-test.") as work:
            prefix = Path(work) / "a-file"
            prefix.write_text("Not a folder.\n")
            code, out, err = run([ROOT / "scripts/wine-run", "--prefix", prefix, "cmd", "/c", "echo", "ran"], work, 120)
            left = sorted(path.name for path in Path(work).iterdir())
        self.assertEqual((code, out), (1, ""))
        said, *reason = err.splitlines()
        self.assertEqual(said, f"wine-run: cannot make the Wine prefix {prefix}; wineboot said:")
        # Wine's own words, in the locale's language, name the file.
        self.assertTrue(any(str(prefix) in line for line in reason), err)
        self.assertEqual(left, ["a-file"], "no lock or other file beside the prefix")

    def test_names_what_is_missing_and_how_to_get_it(self):
        # A PATH with the shell and the tools that the script needs before
        # Wine, and no Wine; a user's locale, in which the words stay English.
        with tempfile.TemporaryDirectory(prefix="orvane-wine-run-test.") as work:
            tools = Path(work) / "bin"
            tools.mkdir()
            for tool in ("bash", "dirname", "realpath"):
                (tools / tool).symlink_to(shutil.which(tool))
            prefix = Path(work) / "prefix"
            code, out, err = run(["/usr/bin/env", f"PATH={tools}", "LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8",
                                  ROOT / "scripts/wine-run", "--prefix", prefix, "cmd"], work, 20)
            left = sorted(path.name for path in Path(work).iterdir())
        self.assertEqual((code, out, err),
                         (1, "", "wine-run: wine is missing: Wine is not installed; scripts/setup wine installs it\n"))
        self.assertEqual(left, ["bin"])


class Fuzz(unittest.TestCase):
    def test_refuses_what_is_no_number_of_seconds(self):
        usage = ("usage: scripts/fuzz [SECONDS]: seconds per target, a whole number from 1 to 9999999"
                 " (60 by default)\n")
        for arguments in (["abc"], [""], ["0"], ["1.5"], ["-5"], ["10000000"], ["60", "60"]):
            with self.subTest(arguments=arguments):
                # At once, before anything is built or fuzzed.
                self.assertEqual(run(["scripts/fuzz", *arguments], ROOT, 20), (2, "", usage))


class TreeCopy(unittest.TestCase):
    """On a clean copy of the tree as it stands, so that the scripts are the ones under test."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-release-test."))
        self.addCleanup(shutil.rmtree, self.work)
        self.tree = self.work / "tree"
        subprocess.run([ROOT / "scripts/snapshot-clone", self.tree], check=True)

    def release(self, *arguments, environment=None):
        return run([self.tree / "scripts/release", *arguments], self.tree, 600,
                   {**os.environ, **(environment or {})})


class Release(TreeCopy):
    def git(self, *arguments):
        subprocess.run(["git", "-C", self.tree, *arguments], check=True)

    def test_refuses_a_tree_with_changes(self):
        cases = [
            ("a changed file", lambda: append(self.tree / "README.md", "More.\n"), " M README.md"),
            ("a staged change", lambda: self.git("rm", "-q", "LICENSE"), "D  LICENSE"),
            ("a new file", lambda: (self.tree / "release/notes.txt").write_text("New.\n"), "?? release/notes.txt"),
        ]
        for name, change, status in cases:
            with self.subTest(name):
                self.git("reset", "-q", "--hard")
                self.git("clean", "-q", "-f")
                change()
                self.assertEqual(self.release(), (1, "", "release: the tree has changes that are not committed:\n"
                                                  f"{status}\n"
                                                  "release: commit them first, or give --with-uncommitted-changes"
                                                  " to pack them anyway\n"))
                self.assertFalse((self.tree / "dist").exists())

    def test_refuses_what_it_does_not_know(self):
        self.assertEqual(self.release("--force"), (2, "", "usage: scripts/release [--with-uncommitted-changes]"
                                                          " [--sign PKCS12 [--password-file FILE] [--timestamp URL]]\n"))

    def test_refuses_a_tree_without_git_history_before_building(self):
        shutil.rmtree(self.tree / ".git")
        self.assertEqual(self.release(), (1, "", "release: no git history here; set SOURCE_DATE_EPOCH to date the zip\n"))
        self.assertFalse((self.tree / "build").exists())

    def test_the_history_in_the_zip_has_no_heading_marks(self):
        code, out, err = self.release()
        self.assertEqual(code, 0, err)
        (zip_path,) = (self.tree / "dist").glob("Orvane-*-win32.zip")
        with zipfile.ZipFile(zip_path) as archive:
            history = archive.read("CHANGELOG.txt").decode("utf-8-sig")
        self.assertFalse([line for line in history.splitlines() if line.startswith("#")], history)
        # The title's Japanese characters take two columns each on screen.
        self.assertTrue(history.startswith("Changelog / 更新履歴\r\n" + "=" * 20 + "\r\n"), history[:80])
        self.assertIn("\r\n1.1.0 (2027-01-02)\r\n" + "-" * 18 + "\r\n", history)

    def test_packs_the_changes_when_told_so(self):
        line = "A line that is not committed.\n"
        append(self.tree / "release/INSTALL.en.txt", line)
        code, out, err = self.release("--with-uncommitted-changes")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "release: packing changes that are not committed, under the last commit's date"
                              " and version\n")
        (zip_path,) = (self.tree / "dist").glob("Orvane-*-win32.zip")
        with zipfile.ZipFile(zip_path) as archive:
            self.assertTrue(archive.read("INSTALL.en.txt").endswith(line.replace("\n", "\r\n").encode()))


class Sign(TreeCopy):
    """scripts/release --sign, on a copy of the tree, with a throwaway certificate."""

    PASSWORD = "throwaway password"

    def setUp(self):
        super().setUp()
        keys = self.work / "keys"
        keys.mkdir()
        self.ca = keys / "ca.pem"
        self.pkcs12 = keys / "signer.p12"
        self.password_file = keys / "password.txt"
        self.password_file.write_text(self.PASSWORD + "\n")

        def openssl(*arguments):
            subprocess.run(["openssl", *arguments], cwd=keys, check=True, capture_output=True)

        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", self.ca, "-days", "2",
                "-subj", "/CN=Orvane Throwaway CA", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr",
                "-subj", "/CN=Orvane Throwaway Signer")
        (keys / "signer.ext").write_text("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                         "extendedKeyUsage=codeSigning\n")
        openssl("x509", "-req", "-in", "signer.csr", "-CA", self.ca, "-CAkey", "ca.key", "-CAcreateserial",
                "-days", "2", "-extfile", "signer.ext", "-out", "signer.pem")
        openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-out", self.pkcs12,
                "-passout", f"pass:{self.PASSWORD}")

    def built(self):
        (zip_path,) = (self.tree / "dist").glob("Orvane-*-win32.zip")
        with zipfile.ZipFile(zip_path) as archive:
            return archive.read("Orvane.dll"), archive.read("SHA256SUMS.txt").decode()

    def verify(self, dll, ca):
        path = self.work / "verified.dll"
        path.write_bytes(dll)
        return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", path], capture_output=True, text=True)

    def test_signs_with_the_password_from_a_file_or_the_environment_and_gives_the_same_bytes(self):
        code, out, err = self.release()
        self.assertEqual(code, 0, err)
        self.assertIn("Orvane.dll: not signed (scripts/release --sign PKCS12 signs it)\n", out)
        unsigned, _ = self.built()

        builds = []
        for arguments, environment in ((["--password-file", self.password_file], None),
                                       ([], {"ORVANE_SIGN_PASSWORD": self.PASSWORD})):
            with self.subTest(arguments=arguments, environment=environment):
                code, out, err = self.release("--sign", self.pkcs12, *arguments, environment=environment)
                self.assertEqual(code, 0, err)
                self.assertIn("Orvane.dll: signed with signer.p12, signing time ", out)
                builds.append(self.built())
        (first, sums), (second, _) = builds
        self.assertEqual(first, second, "two signed builds of one commit with one certificate")
        self.assertNotEqual(first, unsigned)
        self.assertIn(f"{hashlib.sha256(first).hexdigest()}  Orvane.dll\r\n", sums)

        verified = self.verify(first, self.ca)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Subject: /CN=Orvane Throwaway Signer", verified.stdout)
        # Only under the throwaway authority: the system's do not know it.
        self.assertNotEqual(self.verify(first, "/etc/ssl/certs/ca-certificates.crt").returncode, 0)

    def test_asks_for_a_password_and_a_readable_certificate_before_building(self):
        environment = {name: value for name, value in os.environ.items() if name != "ORVANE_SIGN_PASSWORD"}
        cases = [
            (["--sign", self.pkcs12], "release: --sign needs the PKCS#12 file's password, in --password-file FILE"
                                      " or in ORVANE_SIGN_PASSWORD\n"),
            (["--sign", self.work / "missing.p12", "--password-file", self.password_file],
             f"release: cannot read {self.work / 'missing.p12'}\n"),
        ]
        for arguments, said in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(run([self.tree / "scripts/release", *arguments], self.tree, 60, environment),
                                 (1, "", said))
                self.assertFalse((self.tree / "build").exists())

    def test_hands_the_timestamp_server_to_osslsigncode_and_ships_nothing_when_signing_fails(self):
        # An osslsigncode that notes its arguments and fails as one without a
        # network would: no server is asked.
        shim = self.work / "shim"
        shim.mkdir()
        noted = self.work / "arguments.txt"
        (shim / "osslsigncode").write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >"{noted}"\n'
                                           'echo "Failed to send the timestamp request" >&2\nexit 1\n')
        (shim / "osslsigncode").chmod(0o755)
        url = "http://timestamp.example.invalid/"
        code, out, err = self.release("--sign", self.pkcs12, "--timestamp", url, environment={
            "PATH": f"{shim}:{os.environ['PATH']}", "ORVANE_SIGN_PASSWORD": self.PASSWORD})
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "release: cannot sign Orvane.dll; osslsigncode said:\n"
                              "Failed to send the timestamp request\n")
        arguments = noted.read_text().splitlines()
        self.assertIn(["-ts", url], [arguments[i:i + 2] for i in range(len(arguments))])
        self.assertNotIn(self.PASSWORD, arguments, "the password never on a command line")
        self.assertFalse((self.tree / "dist").exists())


if __name__ == "__main__":
    unittest.main()
