#!/usr/bin/env python3
"""winget_manifest.py VERSION BASE_URL OUT_DIR X64_SETUP X86_SETUP: the Windows Package Manager's
multi-file manifest of this version (schema 1.10.0) in OUT_DIR: the version manifest, the installer
manifest with both per-user installers, their URLs under BASE_URL and their SHA-256, and the default
locale's manifest. Written as plain YAML by hand, so that making it needs no YAML library.
"""
import hashlib
import os
import re
import sys

IDENTIFIER = 'Quillet.Quillet'
MANIFEST_VERSION = '1.10.0'
LOCALE = 'en-US'
# The uninstall entry's key under HKCU\...\Uninstall, which the package manager matches installs by.
PRODUCT_CODE = 'Quillet'
# The installer's exit code when Quillet was running from the folder and stayed open.
EXIT_IN_USE = 3


def copyright_line():
    """The licence's copyright line ("Copyright (c) 2026 The Quillet developers"), so that its years are
    the licence's own."""
    licence = os.path.join(os.path.dirname(os.path.realpath(__file__)), '..', 'LICENSE')
    with open(licence, encoding='utf-8') as f:
        for line in f:
            if re.match(r'Copyright \(c\) \d{4}', line):
                return line.strip()
    sys.exit('winget_manifest.py: LICENSE has no copyright line')


def sha256(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
    return digest.hexdigest().upper()


def quoted(text):
    """A YAML scalar in single quotes: every value is a plain string, whatever it looks like."""
    return "'" + text.replace("'", "''") + "'"


def header(kind):
    return ('# Created by Quillet\'s scripts/package.\n'
            '# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n\n'
            % (kind, MANIFEST_VERSION))


def common(version):
    return 'PackageIdentifier: %s\nPackageVersion: %s\n' % (IDENTIFIER, quoted(version))


def footer(kind):
    return 'ManifestType: %s\nManifestVersion: %s\n' % (kind, MANIFEST_VERSION)


def write(out_dir, name, text):
    with open(os.path.join(out_dir, name), 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def main():
    version, base_url, out_dir, x64, x86 = sys.argv[1:6]
    base_url = base_url.rstrip('/')
    os.makedirs(out_dir, exist_ok=True)

    write(out_dir, IDENTIFIER + '.yaml',
          header('version') + common(version) + 'DefaultLocale: %s\n' % LOCALE + footer('version'))

    installers = ''
    for arch, path in (('x64', x64), ('x86', x86)):
        installers += ('- Architecture: %s\n  InstallerUrl: %s\n  InstallerSha256: %s\n'
                       % (arch, quoted(base_url + '/' + os.path.basename(path)), sha256(path)))
    write(out_dir, IDENTIFIER + '.installer.yaml',
          header('installer') + common(version) +
          'InstallerType: nullsoft\n'
          'Scope: user\n'
          'InstallModes:\n- interactive\n- silent\n- silentWithProgress\n'
          'InstallerSwitches:\n  Silent: /S\n  SilentWithProgress: /S\n'
          'ExpectedReturnCodes:\n- InstallerReturnCode: %d\n  ReturnResponse: packageInUse\n' % EXIT_IN_USE +
          'UpgradeBehavior: install\n'
          'ProductCode: %s\n' % PRODUCT_CODE +
          'Installers:\n' + installers + footer('installer'))

    write(out_dir, IDENTIFIER + '.locale.%s.yaml' % LOCALE,
          header('defaultLocale') + common(version) +
          'PackageLocale: %s\n' % LOCALE +
          'Publisher: The Quillet developers\n'
          'PackageName: Quillet\n'
          'License: MIT\n'
          'Copyright: %s\n' % quoted(copyright_line()) +
          'ShortDescription: Makes a safety copy of a data file every time you start the program that uses it.\n'
          'Description: Quillet sits in an ordinary Windows shortcut. Each start through it copies the data file\n'
          '  into numbered copies (or one .bak) and then starts the program; its editor makes such shortcuts\n'
          '  and puts any copy back.\n'
          'Moniker: quillet\n'
          'Tags:\n- backup\n- shortcut\n- versioning\n' + footer('defaultLocale'))


if __name__ == '__main__':
    main()
