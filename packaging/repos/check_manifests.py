#!/usr/bin/env python3
"""Checks the winget and Scoop manifests of a release against its files:
    packaging/repos/check_manifests.py DIST
- winget/*.yaml parse as YAML, and each has the fields its manifest type
  requires (schema 1.6.0), with one identifier and version among them;
- the installer is the release's MSI: its URL names it, InstallerSha256 is
  its hash, the version, ProductCode, UpgradeCode and publisher are its
  Property table's (msiinfo), the scope is machine, the command zambrik;
- scoop/zambrik.json parses as JSON, has version, the 64-bit url and hash,
  extract_dir and bin, and its hash is the zip file's, its version the
  MSI's, extract_dir the folder the zip holds and bin a file in it.
Prints what it checked; exits 1 with the differences."""
import hashlib
import json
import pathlib
import subprocess
import sys
import zipfile

import yaml

# The fields each winget manifest type requires (schema 1.6.0).
WINGET_REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale",
                "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers",
                  "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale",
                      "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"],
}
WINGET_INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
SCOOP_REQUIRED = ["version", "description", "homepage", "license",
                  "architecture", "extract_dir", "bin"]

faults = []
checked = []


def expect(what, got, wanted):
    if got != wanted:
        faults.append(f"{what}: {got!r}, not {wanted!r}")


def msi_properties(msi):
    table = subprocess.run(["msiinfo", "export", str(msi), "Property"],
                           check=True, capture_output=True, text=True).stdout
    return dict(line.rstrip("\r").split("\t", 1) for line in table.splitlines()[3:])


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def check_winget(dist, msi, properties):
    manifests = {}
    for path in sorted((dist / "winget").glob("*.yaml")):
        document = yaml.safe_load(path.read_text(encoding="utf-8"))
        kind = document.get("ManifestType")
        if kind not in WINGET_REQUIRED:
            faults.append(f"{path.name}: ManifestType {kind!r}")
            continue
        missing = [field for field in WINGET_REQUIRED[kind] if field not in document]
        if missing:
            faults.append(f"{path.name}: no {', '.join(missing)}")
        manifests[kind] = document
    expect("winget's manifest types", sorted(manifests), sorted(WINGET_REQUIRED))
    if len(manifests) != 3:
        return
    for kind, document in manifests.items():
        expect(f"winget {kind}: PackageIdentifier", document["PackageIdentifier"],
               manifests["version"]["PackageIdentifier"])
        expect(f"winget {kind}: PackageVersion", str(document["PackageVersion"]),
               properties["ProductVersion"])
        expect(f"winget {kind}: ManifestVersion", str(document["ManifestVersion"]), "1.6.0")
    expect("winget: DefaultLocale", manifests["version"]["DefaultLocale"],
           manifests["defaultLocale"]["PackageLocale"])
    installer = manifests["installer"]
    expect("winget: InstallerType", installer.get("InstallerType"), "msi")
    expect("winget: Scope", installer.get("Scope"), "machine")
    expect("winget: Commands", installer.get("Commands"), ["zambrik"])
    expect("winget: ProductCode", installer.get("ProductCode"), properties["ProductCode"])
    entries = installer.get("AppsAndFeaturesEntries") or [{}]
    expect("winget: UpgradeCode", entries[0].get("UpgradeCode"), properties["UpgradeCode"])
    expect("winget: ProductCode of the entry", entries[0].get("ProductCode"),
           properties["ProductCode"])
    expect("winget: Publisher", manifests["defaultLocale"]["Publisher"],
           properties["Manufacturer"])
    expect("winget: installers", len(installer["Installers"]), 1)
    entry = installer["Installers"][0]
    missing = [field for field in WINGET_INSTALLER_REQUIRED if field not in entry]
    if missing:
        faults.append(f"winget installer: no {', '.join(missing)}")
        return
    expect("winget: Architecture", entry["Architecture"], "x64")
    expect("winget: the installer's file", entry["InstallerUrl"].rsplit("/", 1)[-1], msi.name)
    expect("winget: InstallerSha256", entry["InstallerSha256"], sha256(msi).upper())
    checked.append(f"winget: 3 manifests, {msi.name} {entry['InstallerSha256']}, "
          f"{properties['ProductCode']}, {properties['UpgradeCode']}")


def check_scoop(dist, archive, properties):
    manifest = json.loads((dist / "scoop" / "zambrik.json").read_text(encoding="utf-8"))
    missing = [field for field in SCOOP_REQUIRED if field not in manifest]
    if missing:
        faults.append(f"scoop: no {', '.join(missing)}")
        return
    expect("scoop: version", manifest["version"], properties["ProductVersion"])
    build = manifest["architecture"].get("64bit", {})
    expect("scoop: the zip file", build.get("url", "").rsplit("/", 1)[-1], archive.name)
    expect("scoop: hash", build.get("hash"), sha256(archive))
    with zipfile.ZipFile(archive) as members:
        names = members.namelist()
    expect("scoop: extract_dir", sorted({name.split("/", 1)[0] for name in names}),
           [manifest["extract_dir"]])
    if f"{manifest['extract_dir']}/{manifest['bin']}" not in names:
        faults.append(f"scoop: bin {manifest['bin']} is not in {archive.name}")
    checked.append(f"scoop: {archive.name} {build.get('hash')}, bin {manifest['bin']}")


def main():
    dist = pathlib.Path(sys.argv[1])
    (msi,) = dist.glob("zambrik-*-win64.msi")
    (archive,) = dist.glob("zambrik-*-win64.zip")
    properties = msi_properties(msi)
    check_winget(dist, msi, properties)
    check_scoop(dist, archive, properties)
    if faults:
        sys.exit("check_manifests.py:\n  " + "\n  ".join(faults))
    print("\n".join(checked))


main()
