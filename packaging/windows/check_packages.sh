#!/usr/bin/env bash
# Checks the Windows packages of a release, then installs them under Wine:
#   packaging/windows/check_packages.sh DIST WORK
# DIST holds scripts/release's files; WORK is emptied first and gets a Wine
# prefix of its own.
# - The installer's tables (msiinfo): the product, its version and the fixed
#   upgrade code, per machine into Program Files\ZAMBRIK, exactly the program
#   (with its version resource's version) and its manual, no Environment
#   table but the installer's own actions for PATH and the folders it makes,
#   in a DLL that exports them, the major upgrade, the folder kept in the
#   registry and read back, and shown as the InstallLocation, the log file
#   removed in a plain uninstall only, and the rights of a folder outside
#   Program Files (which Wine does not apply: the table shows them, and
#   Windows' parser, under Wine, reads its SDDL text back); its summary
#   information.
# - The zip file holds the same files as the installer, and zambrik.exe's
#   version resource and manifest say what they should.
# - Under Wine: the installer installs silently; a new command window (a new
#   cmd.exe, which reads the machine's environment from the registry as Wine
#   starts it) finds zambrik on PATH from another folder and it writes its
#   log file there, and "C:\Program Files\ZAMBRIK\zambrik.exe" 3+4 writes
#   it beside the program; the installed program's version resource reads
#   back; the program has one entry in Apps & Features, with its version
#   and folder, and PATH one entry, after a second install of the same
#   version and after a newer version's install over it; the older version
#   does not install over the newer; PATH is the one before with the folder
#   at its end; the upgrade keeps a log file beside the program; the
#   uninstall leaves no file, PATH as it was, no Apps & Features entry and
#   no registry key. Called by its name
#   from stand-ins for PowerShell (the test launcher as powershell.exe and
#   pwsh.exe, which start the program as PowerShell does, by the path their
#   PATH search found), it logs in the current folder too.
# - The same for a folder of the user's choice with a blank in its path
#   (INSTALLDIR), in a folder that the install makes: the newer version goes
#   into that folder, and the uninstall takes the files, the log file, the
#   PATH entry and the folders the install made, and leaves the one that
#   was there.
# - A folder that PATH names already, as the user wrote it (a table of
#   forms): the install adds no entry, and the uninstall leaves PATH and the
#   user's file in the folder as they were.
# - An install that fails after the PATH entry is written is undone: PATH
#   as it was, no folder it made, no registry key.
set -euo pipefail
dist=$(realpath "$1")
work=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/setup.sh"
zambrik_install msitools icoutils python3 wine64 wixl faketime unzip \
  g++-mingw-w64-x86-64-posix
fail() {
  echo "check_packages.sh: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"

msi=$(ls "$dist"/zambrik-*-win64.msi)
version=$(basename "$msi" | sed 's/^zambrik-\(.*\)-win64\.msi$/\1/')
zip=$dist/zambrik-$version-win64.zip
[ -f "$zip" ] || fail "no $(basename "$zip") beside $(basename "$msi")"
upgrade_code='{8C2B3F0E-5D7A-4E61-9B43-2A6F1C0D7E95}'

# --- the installer's tables ---------------------------------------------------
# Each table's rows, without its two header lines, sorted.
rows() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r' | sort; }
expect_rows() {
  local table=$1
  shift
  # Two plain texts compared, not process substitution, which needs /dev/fd.
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(rows "$table")
  [ "$expected" = "$actual" ] || {
    printf 'expected:\n%s\nfound:\n%s\n' "$expected" "$actual" >&2
    fail "the installer's $table table differs from the rows above"
  }
}
property() { rows Property | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
[ "$(property ProductName)" = ZAMBRIK ] || fail "ProductName: $(property ProductName)"
[ "$(property ProductVersion)" = "$version" ] || fail "ProductVersion: $(property ProductVersion)"
[ "$(property UpgradeCode)" = "$upgrade_code" ] || fail "UpgradeCode: $(property UpgradeCode)"
[ "$(property ALLUSERS)" = 1 ] || fail "ALLUSERS: $(property ALLUSERS), not per machine"
[ "$(property Manufacturer)" = "the ZAMBRIK developers" ] || fail "Manufacturer: $(property Manufacturer)"
product_code=$(property ProductCode)
[[ "$product_code" =~ ^\{[0-9A-F-]{36}\}$ ]] || fail "ProductCode: $product_code"
expect_rows Directory \
  $'INSTALLDIR\tProgramFiles64Folder\tZAMBRIK' \
  $'ProgramFiles64Folder\tTARGETDIR\t.' \
  $'TARGETDIR\t\tSourceDir'
rows File | cut -f 1-4 >"$work/files"
printf '%s\t%s\t%s\t%s\n' \
  zambrik.exe Program zambrik.exe "$(unzip -Zl "$zip" ZAMBRIK/zambrik.exe | awk 'NR == 1 { print $4 }')" \
  zambrik.html Program zambrik.html "$(unzip -Zl "$zip" ZAMBRIK/zambrik.html | awk 'NR == 1 { print $4 }')" |
  diff -u - "$work/files" || fail "the installer's files differ from the zip file's (above)"
# The log file beside the program goes at uninstall (2) from LOGFOLDER,
# which only a plain uninstall sets (below).
expect_rows RemoveFile $'LogFile\tProgram\tzambrik.txt\tLOGFOLDER\t2'
# No Environment table: Windows Installer's would remove an entry that the
# user had before, and its appended entry leaves a separator behind under
# Wine. No LockPermissions table beside MsiLockPermissionsEx: Windows
# Installer refuses a package with both.
tables=$(msiinfo tables "$msi")
for table in Environment LockPermissions; do
  ! grep -qx "$table" <<<"$tables" || fail "the installer has a $table table"
done
# A folder outside Program Files (the condition) gets rights at
# CreateFolders, before its files are written; which rights, Windows'
# own reading of the SDDL text shows under Wine (below). Wine applies no
# such rights: this table is what shows them.
expect_rows CreateFolder $'INSTALLDIR\tProgram'
rows MsiLockPermissionsEx | cut -f 1-3,5 >"$work/locks"
[ "$(cat "$work/locks")" = $'ProgramFolder\tINSTALLDIR\tCreateFolder\tNOT (INSTALLDIR ~<< ProgramFiles64Folder)' ] ||
  fail "the installer's MsiLockPermissionsEx table: $(cat "$work/locks")"
# The folder: written at install, read back (2, raw, + 16, the 64-bit
# registry) by every later run before the folders are resolved, and given
# to Apps & Features once they are.
expect_rows Registry $'InstallDir\t2\tSoftware\\ZAMBRIK\tInstallDir\t[INSTALLDIR]\tProgram'
expect_rows AppSearch $'INSTALLDIR\tRememberedFolder'
expect_rows RegLocator $'RememberedFolder\t2\tSoftware\\ZAMBRIK\tInstallDir\t18'
# The properties set (51) once the folder is resolved, the deferred
# actions' data among them; the installer's own actions from its DLL (1),
# in the install's part with the machine's rights (3073), each undone by
# the one before it when the install fails (3329); the announcement of the
# new environment, whose failure is no install's (65).
expect_rows CustomAction \
  $'SetInstallLocation\t51\tARPINSTALLLOCATION\t[INSTALLDIR]\t' \
  $'SetAddToPath\t51\tAddToPath\t[INSTALLDIR]\t' \
  $'SetRemoveFromPathRollback\t51\tRemoveFromPathRollback\t[INSTALLDIR]\t' \
  $'SetNoteCreatedFolders\t51\tNoteCreatedFolders\t[INSTALLDIR]\t' \
  $'SetLogFolder\t51\tLOGFOLDER\t[INSTALLDIR]\t' \
  $'AddToPathRollback\t3329\tInstallActions\tRemoveFromPath\t' \
  $'AddToPath\t3073\tInstallActions\tAddToPath\t' \
  $'RemoveFromPathRollback\t3329\tInstallActions\tAddToPath\t' \
  $'RemoveFromPath\t3073\tInstallActions\tRemoveFromPath\t' \
  $'NoteCreatedFoldersRollback\t3329\tInstallActions\tRemoveCreatedFolders\t' \
  $'NoteCreatedFolders\t3073\tInstallActions\tNoteCreatedFolders\t' \
  $'RemoveCreatedFolders\t3073\tInstallActions\tRemoveCreatedFolders\t' \
  $'AnnounceEnvironment\t65\tInstallActions\tAnnounceEnvironment\t'
# Every function the actions name is one that the DLL in the Binary table
# exports (a missing one would fail the install, or, for the announcement,
# be passed over without a word).
msiinfo extract "$msi" Binary.InstallActions >"$work/install_actions.dll"
x86_64-w64-mingw32-objdump -p "$work/install_actions.dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
       names && /^\t\[/ { print $NF; next }
       { names = 0 }' | sort >"$work/exports"
rows CustomAction | awk -F'\t' '$3 == "InstallActions" { print $4 }' | sort -u |
  comm -23 - "$work/exports" >"$work/missing"
[ ! -s "$work/missing" ] ||
  fail "install_actions.dll exports $(tr '\n' ' ' <"$work/exports")but not $(tr '\n' ' ' <"$work/missing")"
at() { rows InstallExecuteSequence | awk -F'\t' -v action="$1" '$1 == action { print $3 }'; }
condition() { rows InstallExecuteSequence | awk -F'\t' -v action="$1" '$1 == action { print $2 }'; }
# Each line: actions in the order they must run. The folder is read back
# before it is resolved, and the properties are set once it is, before the
# install's part; each undoing action comes before the one it undoes; the
# folders above the install's are noted before CreateFolders makes them,
# and removed after RemoveFolders has emptied them; PATH changes after the
# registry's values are written, and is announced when all is done.
while read -r -a chain; do
  for ((i = 1; i < ${#chain[@]}; i++)); do
    [ "$(at "${chain[i - 1]}")" -lt "$(at "${chain[i]}")" ] ||
      fail "${chain[i - 1]} runs at $(at "${chain[i - 1]}"), not before ${chain[i]} at $(at "${chain[i]}")"
  done
done <<'ORDER'
AppSearch CostFinalize SetInstallLocation RegisterProduct
CostFinalize SetAddToPath InstallInitialize
CostFinalize SetRemoveFromPathRollback InstallInitialize
CostFinalize SetNoteCreatedFolders InstallInitialize
CostFinalize SetLogFolder RemoveFiles
InstallInitialize RemoveFromPathRollback RemoveFromPath InstallFinalize
RemoveFiles RemoveFolders RemoveCreatedFolders CreateFolders
InstallInitialize NoteCreatedFoldersRollback NoteCreatedFolders CreateFolders
WriteRegistryValues AddToPathRollback AddToPath InstallFinalize
InstallFinalize AnnounceEnvironment
ORDER
# The component installed (3) or removed (2); a plain uninstall removes
# ALL, where a newer version removes an older one by its feature (the
# Upgrade table below) and Windows also names itself as the upgrading
# product: the log file and the folders above stay for the newer version.
uninstall='REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE'
while IFS='|' read -r action expected; do
  [ "$(condition "$action")" = "$expected" ] ||
    fail "$action runs on '$(condition "$action")', not on '$expected'"
done <<CONDITIONS
AddToPathRollback|\$Program=3
AddToPath|\$Program=3
RemoveFromPathRollback|\$Program=2
RemoveFromPath|\$Program=2
NoteCreatedFoldersRollback|\$Program=3
NoteCreatedFolders|\$Program=3
RemoveCreatedFolders|\$Program=2 AND $uninstall
SetLogFolder|$uninstall
AnnounceEnvironment|
CONDITIONS
property SecureCustomProperties | tr ';' '\n' | grep -qx INSTALLDIR ||
  fail "INSTALLDIR is not a secure property: $(property SecureCustomProperties)"
# 256: a 64-bit component.
rows Component | grep -q $'^Program\t{[0-9A-F-]*}\tINSTALLDIR\t256\t\tzambrik.exe$' ||
  fail "the installer's component: $(rows Component)"
expect_rows Upgrade \
  "$upgrade_code"$'\t\t'"$version"$'\t\t1\tProgram\tWIX_UPGRADE_DETECTED' \
  "$upgrade_code"$'\t'"$version"$'\t\t\t2\t\tWIX_DOWNGRADE_DETECTED'
for action in FindRelatedProducts RemoveExistingProducts InstallFiles \
  RegisterProduct PublishProduct; do
  rows InstallExecuteSequence | grep -q "^$action"$'\t' ||
    fail "the installer does not run $action"
done
msiinfo suminfo "$msi" >"$work/suminfo"
grep -qx 'Template: x64;1033' "$work/suminfo" || fail "not a 64-bit installer: $(cat "$work/suminfo")"
grep -qx "Subject: ZAMBRIK $version" "$work/suminfo" || fail "summary: $(cat "$work/suminfo")"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  created=$(LC_ALL=C TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%a %b %e %H:%M:%S %Y')
  grep -qx "Created: $created" "$work/suminfo" ||
    fail "created $(grep Created "$work/suminfo"), not at $created"
fi
echo "$(basename "$msi"): $version, $product_code, per machine into Program Files\\ZAMBRIK, PATH entry, major upgrade, the folder remembered"

# --- the zip file and the program's resources ---------------------------------
mkdir "$work/from-msi" "$work/from-zip"
(cd "$work/from-msi" && msiextract "$msi" >/dev/null)
(cd "$work/from-zip" && unzip -q "$zip")
[ "$(cd "$work/from-zip" && find . -type f | sort)" = "$(printf '%s\n' ./ZAMBRIK/zambrik.exe ./ZAMBRIK/zambrik.html)" ] ||
  fail "the zip file holds $(cd "$work/from-zip" && find . -type f)"
for file in zambrik.exe zambrik.html; do
  installed=$(find "$work/from-msi" -name "$file")
  cmp "$installed" "$work/from-zip/ZAMBRIK/$file" || fail "$file differs between the installer and the zip file"
done
grep -q "ZAMBRIK $version" "$work/from-zip/ZAMBRIK/zambrik.html" ||
  fail "the manual page does not name version $version"

copyright=$(grep -m 1 '^Copyright ' "$root/packaging/copyright" | sed 's/\.$//')
"$here/read_version.py" "$work/from-zip/ZAMBRIK/zambrik.exe" >"$work/version"
cat >"$work/version.expected" <<VERSION
FixedFileVersion=$version.0
FixedProductVersion=$version.0
CompanyName=the ZAMBRIK developers
FileDescription=ZAMBRIK, a one-shot calculator for the command line
FileVersion=$version
InternalName=zambrik
LegalCopyright=$copyright
OriginalFilename=zambrik.exe
ProductName=ZAMBRIK
ProductVersion=$version
VERSION
diff -u "$work/version.expected" "$work/version" || fail "zambrik.exe's version resource differs (above)"
# The installer's File table gives zambrik.exe the version resource's
# version (and language, U.S. English), which Windows Installer's rules for
# replacing a versioned file compare; the manual has none.
file_version=$(sed -n 's/^FixedFileVersion=//p' "$work/version")
rows File | cut -f 1,5,6 >"$work/file-versions"
printf '%s\t%s\t%s\n' zambrik.exe "$file_version" 1033 zambrik.html '' '' |
  diff -u - "$work/file-versions" >&2 ||
  fail "the File table's versions differ from zambrik.exe's $file_version (above)"
wrestool --extract --raw --type=24 "$work/from-zip/ZAMBRIK/zambrik.exe" >"$work/manifest"
for part in 'level="asInvoker"' 'uiAccess="false"' '<longPathAware[^>]*>true</longPathAware>' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "version=\"$version.0\""; do
  grep -q "$part" "$work/manifest" || fail "zambrik.exe's manifest lacks $part: $(cat "$work/manifest")"
done
echo "zambrik.exe: version resource $version, manifest (asInvoker, long paths, Windows 10 and later)"

# --- under Wine ---------------------------------------------------------------
prefix=$work/wine-prefix
wine=("$root/tests/windows/wine-run" "$prefix")
"$root/tests/windows/wine-server" start "$prefix"
trap '"$root/tests/windows/wine-server" stop "$prefix"' EXIT
program_files=$prefix/drive_c/Program\ Files/ZAMBRIK
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

msiexec() {
  local status=0
  "${wine[@]}" msiexec "$@" /qn </dev/null >"$work/msiexec.log" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "msiexec $* ends with $status: $(cat "$work/msiexec.log")"
}
# reg_query ARGUMENT...: Wine's reg query, its output without CRs. It fails
# both where the key or value is not there and, under a heavy load, where
# Wine has failed to start it at all: it is asked up to three times, and
# the last answer's status is its own.
reg_query() {
  local attempt output status=0
  for attempt in 1 2 3; do
    status=0
    output=$("${wine[@]}" reg query "$@" </dev/null 2>/dev/null) || status=$?
    [ "$status" = 0 ] && break
  done
  printf '%s\n' "$output" | tr -d '\r'
  return "$status"
}
# The entries of FOLDER (the default one when not given) in the machine's
# PATH, and the program's entries in Apps & Features (each key of
# Uninstall that names it).
default_folder='C:\Program Files\ZAMBRIK'
path_entries() {
  local folder=${1:-$default_folder}
  reg_query "$environment" /v PATH |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p' | tr ';' '\n' |
    grep -ciFx -e "$folder\\" -e "$folder" || true
}
path_has_empty_entry() {
  reg_query "$environment" /v PATH |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p' | grep -qE '(^|;);|;$'
}
apps_entries() {
  reg_query "$uninstall" /s |
    grep -cE '^ +DisplayName +REG_SZ +ZAMBRIK$' || true
}
# registry_value KEY NAME: the value's text, empty when there is none.
registry_value() {
  { reg_query "$1" /v "$2" || true; } | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
display_version() { registry_value "$uninstall\\$1" DisplayVersion; }
# expect_one_entry WHAT PRODUCT-CODE VERSION [FOLDER]: the install of
# VERSION in FOLDER (the default one when not given) has one PATH entry, no
# other folder of the program has one, Apps & Features shows it once with
# its version and folder, and the registry keeps that folder.
expect_one_entry() {
  local folder=${4:-$default_folder}
  [ "$(path_entries "$folder")" = 1 ] || fail "$1: PATH holds $folder $(path_entries "$folder") times"
  if [ "$folder" != "$default_folder" ]; then
    [ "$(path_entries)" = 0 ] || fail "$1: PATH holds $default_folder too"
  fi
  ! path_has_empty_entry || fail "$1: PATH has an empty entry"
  [ "$(apps_entries)" = 1 ] || fail "$1: Apps & Features has $(apps_entries) entries"
  [ "$(display_version "$2")" = "$3" ] || fail "$1: Apps & Features shows $(display_version "$2")"
  local location remembered
  location=$(registry_value "$uninstall\\$2" InstallLocation)
  [ "$location" = "$folder\\" ] || fail "$1: Apps & Features names the folder '$location'"
  remembered=$(registry_value 'HKLM\Software\ZAMBRIK' InstallDir)
  [ "$remembered" = "$folder\\" ] || fail "$1: the registry keeps the folder '$remembered'"
}
# A batch file run in a new command window, in a folder of its own:
# batch FOLDER NAME LINE... The window's output and status go to
# FOLDER/NAME.out and FOLDER/NAME.status.
batch() {
  local folder=$work/$1 name=$2
  shift 2
  mkdir -p "$folder"
  printf '@%s\r\n' "$@" >"$folder/$name.bat"
  local status=0
  (cd "$folder" && "${wine[@]}" cmd /c "$name.bat" </dev/null >"$name.out" 2>&1) || status=$?
  echo "$status" >"$folder/$name.status"
}
# expect_sum FOLDER LOG LINE...: the batch file of the LINEs, whose last
# runs '3+4', run in a new folder FOLDER, shows the result, logs it in the
# file LOG and ends with 0.
expect_sum() {
  local folder=$1 log=$2
  shift 2
  local what="'${*: -1}'"
  batch "$folder" sum "$@"
  [ "$(cat "$work/$folder/sum.status")" = 0 ] ||
    fail "$what ends with $(cat "$work/$folder/sum.status"): $(cat "$work/$folder/sum.out")"
  grep -q $'^3 + 4 = 7\r$' "$work/$folder/sum.out" || fail "$what shows $(od -c "$work/$folder/sum.out")"
  [ "$(od -An -c "$log")" = "$(printf '3 + 4 = 7\r\n' | od -An -c)" ] ||
    fail "$what logs $(od -c "$log" 2>&1)"
}

# The folder's rights as Windows reads the installer's SDDL text: the
# access list protected from the folder above; the system (S-1-5-18) and
# the administrators (S-1-5-32-544) all rights (0x1f01ff), users
# (S-1-5-32-545) read and run (0x1200a9), each for the folders and files
# in it too; nobody else.
mkdir -p "$work/rights"
x86_64-w64-mingw32-g++-posix -O2 -static -municode -o "$work/rights/read_sddl.exe" \
  "$here/read_sddl.cpp"
sddl=$(rows MsiLockPermissionsEx | cut -f 4)
"${wine[@]}" "$work/rights/read_sddl.exe" "$sddl" </dev/null | tr -d '\r' >"$work/rights/read" ||
  fail "Windows reads no rights from '$sddl'"
diff -u - "$work/rights/read" <<'RIGHTS' || fail "the folder's rights '$sddl' differ (above)"
protected
allow S-1-5-18 0x001f01ff folders,files
allow S-1-5-32-544 0x001f01ff folders,files
allow S-1-5-32-545 0x001200a9 folders,files
RIGHTS
echo "the folder's rights outside Program Files: the system and the administrators all, users read and run"

# The stand-ins for PowerShell: the test launcher, built here, which starts
# a program with the command line it is given, under PowerShell's names.
# pwsh_sum FOLDER SHELL PATH: SHELL started in FOLDER calls the program at
# PATH as PowerShell does for a typed 'zambrik 3+4', which finds it on PATH;
# it shows the result and logs it in FOLDER.
mkdir -p "$work/shells"
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/shells/powershell.exe" \
  "$root/tests/windows/launch.cpp" -lshell32
cp "$work/shells/powershell.exe" "$work/shells/pwsh.exe"
pwsh_sum() {
  local folder=$work/$1 shell=$2 program=$3
  mkdir -p "$folder"
  local status=0
  (cd "$folder" && "${wine[@]}" "$work/shells/$shell" "$program" "\"$program\" 3+4" \
    </dev/null >powershell.out 2>&1) || status=$?
  [ "$status" = 0 ] || fail "$shell: 'zambrik 3+4' ends with $status: $(cat "$folder/powershell.out")"
  grep -q $'^3 + 4 = 7\r$' "$folder/powershell.out" || fail "$shell: 'zambrik 3+4' shows $(od -c "$folder/powershell.out")"
  [ "$(od -An -c "$folder/zambrik.txt" 2>&1)" = "$(printf '3 + 4 = 7\r\n' | od -An -c)" ] ||
    fail "$shell: 'zambrik 3+4' logs $(od -c "$folder/zambrik.txt" 2>&1) in the current folder"
}

# The machine's PATH as its registry value holds it, and its type.
path_value() {
  reg_query "$environment" /v PATH | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
path_type() {
  reg_query "$environment" /v PATH | sed -n 's/^ *PATH *\(REG_[A-Z_]*\) .*/\1/p'
}
# expect_path WHAT VALUE: PATH holds VALUE, as REG_EXPAND_SZ, which keeps
# %SystemRoot% in its entries working.
expect_path() {
  [ "$(path_value)" = "$2" ] || fail "$1: PATH is '$(path_value)', not '$2'"
  [ "$(path_type)" = REG_EXPAND_SZ ] || fail "$1: PATH is a $(path_type)"
}
path_before=$(path_value)
msiexec /i "$msi"
# At PATH's end, behind the system's folders, which it cannot shadow.
expect_path "the install" "$path_before;$default_folder\\"
[ "$(cd "$program_files" && ls)" = "$(printf '%s\n' zambrik.exe zambrik.html)" ] ||
  fail "the install puts $(ls "$program_files" 2>&1) into Program Files\ZAMBRIK"
cmp "$program_files/zambrik.exe" "$work/from-zip/ZAMBRIK/zambrik.exe"
expect_one_entry "the install" "$product_code" "$version"
expect_sum by-name "$work/by-name/zambrik.txt" 'zambrik 3+4'
# Called by its path, which needs quotes for the blank in Program Files, it
# writes its log file beside itself.
expect_sum by-path "$program_files/zambrik.txt" '"C:\Program Files\ZAMBRIK\zambrik.exe" 3+4'
pwsh_sum from-powershell powershell.exe 'C:\Program Files\ZAMBRIK\zambrik.exe'
pwsh_sum from-pwsh pwsh.exe 'C:\Program Files\ZAMBRIK\zambrik.exe'
"$here/read_version.py" "$program_files/zambrik.exe" | diff -u "$work/version.expected" - ||
  fail "the installed zambrik.exe's version resource differs (above)"
echo "installed: Program Files\ZAMBRIK, one PATH entry, Apps & Features shows $version and the folder; 'zambrik 3+4' in a new window elsewhere, by its quoted path, and from PowerShell's stand-ins"

msiexec /i "$msi"
expect_one_entry "a second install of $version" "$product_code" "$version"
echo "installed again: one PATH entry, one Apps & Features entry"

# A newer version, made from the same files and the installer's actions.
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
mkdir "$work/newer-files"
cp "$work/from-zip/ZAMBRIK/"* "$work/install_actions.dll" "$work/newer-files/"
"$here/make_msi" "$newer_version" "$work/newer-files" "$work/newer.msi"
newer_code=$(msiinfo export "$work/newer.msi" Property | tr -d '\r' |
  awk -F'\t' '$1 == "ProductCode" { print $2 }')
[ "$newer_code" != "$product_code" ] || fail "$newer_version has the product code of $version"
# The log file that the run by path left beside the program stays.
logged=$(printf '3 + 4 = 7\r\n' | od -An -c)
msiexec /i "$work/newer.msi"
expect_one_entry "$newer_version over $version" "$newer_code" "$newer_version"
expect_path "$newer_version over $version" "$path_before;$default_folder\\"
[ "$(od -An -c "$program_files/zambrik.txt" 2>&1)" = "$logged" ] ||
  fail "$newer_version over $version leaves the log file as $(od -c "$program_files/zambrik.txt" 2>&1)"
expect_sum after-upgrade "$work/after-upgrade/zambrik.txt" 'zambrik 3+4'
# A run in the program's own folder leaves its log file there, which the
# uninstall takes too.
expect_sum in-program-folder "$program_files/zambrik.txt" \
  'cd /d "C:\Program Files\ZAMBRIK"' 'zambrik 3+4'
echo "$newer_version over $version: one PATH entry, at the end, one Apps & Features entry showing $newer_version, the log file kept; 'zambrik 3+4' works"

# The older version does not install over the newer.
status=0
"${wine[@]}" msiexec /i "$msi" /qn </dev/null >"$work/msiexec.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "$version installs over $newer_version"
expect_one_entry "$version tried over $newer_version" "$newer_code" "$newer_version"
cmp "$program_files/zambrik.exe" "$work/from-zip/ZAMBRIK/zambrik.exe"
echo "$version over $newer_version: refused (msiexec ends with $status), $newer_version stays"

msiexec /x "$work/newer.msi"
[ ! -e "$program_files" ] || fail "the uninstall leaves $(find "$program_files")"
# PATH as it was: without the entry and its separator.
expect_path "the uninstall" "$path_before"
[ "$(apps_entries)" = 0 ] || fail "the uninstall leaves $(apps_entries) Apps & Features entries"
! reg_query 'HKLM\Software\ZAMBRIK' >/dev/null ||
  fail "the uninstall leaves the registry key HKLM\Software\ZAMBRIK"
echo "uninstalled: no file, PATH as before, no Apps & Features entry, no registry key"

# --- a folder of the user's choice ---------------------------------------------
# In a folder of the user's, with a blank in its path, below C:\opt, which
# is there, and C:\opt\my apps, which the install makes: every later run of
# the installer finds the install there, and the uninstall takes the folder
# it made and leaves the one it found.
chosen='C:\opt\my apps\zambrik'
chosen_files=$prefix/drive_c/opt/my\ apps/zambrik
mkdir -p "$prefix/drive_c/opt"
msiexec /i "$msi" "INSTALLDIR=$chosen"
[ ! -e "$program_files" ] || fail "the install into $chosen puts $(ls "$program_files") into Program Files"
[ "$(cd "$chosen_files" && ls)" = "$(printf '%s\n' zambrik.exe zambrik.html)" ] ||
  fail "the install puts $(ls "$chosen_files" 2>&1) into $chosen"
expect_one_entry "the install into $chosen" "$product_code" "$version" "$chosen"
expect_path "the install into $chosen" "$path_before;$chosen\\"
expect_sum chosen-by-name "$work/chosen-by-name/zambrik.txt" 'zambrik 3+4'
pwsh_sum chosen-from-pwsh pwsh.exe "$chosen\zambrik.exe"
# A program of the system's put into the folder, which users may write
# under Wine, does not run in its place: the launcher as where.exe, which
# says "zambrik-launch" when it runs, against System32's where.exe.
cp "$work/shells/powershell.exe" "$chosen_files/where.exe"
batch shadow run 'where zambrik'
[ "$(cat "$work/shadow/run.status")" = 0 ] && ! grep -q zambrik-launch "$work/shadow/run.out" ||
  fail "'where zambrik' runs $chosen\where.exe: $(cat "$work/shadow/run.out")"
rm "$chosen_files/where.exe"
# A log file beside the program, for the upgrade to keep.
expect_sum chosen-by-path "$chosen_files/zambrik.txt" "\"$chosen\\zambrik.exe\" 3+4"
echo "installed into $chosen: one PATH entry, at the end, Apps & Features and the registry name the folder"

msiexec /i "$work/newer.msi"
[ ! -e "$program_files" ] || fail "$newer_version over $version in $chosen puts $(ls "$program_files") into Program Files"
[ "$(cd "$chosen_files" && ls)" = "$(printf '%s\n' zambrik.exe zambrik.html zambrik.txt)" ] ||
  fail "$newer_version over $version leaves $(ls "$chosen_files" 2>&1) in $chosen"
[ "$(od -An -c "$chosen_files/zambrik.txt" 2>&1)" = "$logged" ] ||
  fail "$newer_version over $version in $chosen leaves the log file as $(od -c "$chosen_files/zambrik.txt" 2>&1)"
expect_one_entry "$newer_version over $version in $chosen" "$newer_code" "$newer_version" "$chosen"
expect_path "$newer_version over $version in $chosen" "$path_before;$chosen\\"
expect_sum chosen-after-upgrade "$work/chosen-after-upgrade/zambrik.txt" 'zambrik 3+4'
expect_sum chosen-in-program-folder "$chosen_files/zambrik.txt" \
  "cd /d \"$chosen\"" 'zambrik 3+4'
echo "$newer_version over $version in $chosen: the same folder, one copy, the log file kept, one PATH entry"

msiexec /x "$work/newer.msi"
[ ! -e "$prefix/drive_c/opt/my apps" ] || fail "the uninstall leaves $(find "$prefix/drive_c/opt/my apps")"
[ -d "$prefix/drive_c/opt" ] && [ -z "$(ls -A "$prefix/drive_c/opt")" ] ||
  fail "the uninstall takes C:\opt, which was there before, or leaves $(ls -A "$prefix/drive_c/opt" 2>&1) in it"
expect_path "the uninstall from $chosen" "$path_before"
[ "$(apps_entries)" = 0 ] || fail "the uninstall leaves $(apps_entries) Apps & Features entries"
! reg_query 'HKLM\Software\ZAMBRIK' >/dev/null ||
  fail "the uninstall leaves the registry key HKLM\Software\ZAMBRIK"
echo "uninstalled from $chosen: no file, C:\opt\my apps gone and C:\opt kept, PATH as before, no Apps & Features entry, no registry key"

# --- a folder that PATH names already -----------------------------------------
# C:\Tools, with a file of the user's, on PATH before the install in the
# form of each line, between two of the system's entries: the install
# into it adds no entry, and the uninstall leaves the user's entry and file.
mkdir -p "$prefix/drive_c/Tools"
printf 'mine\r\n' >"$prefix/drive_c/Tools/mine.txt"
form=0
while IFS= read -r entry; do
  form=$((form + 1))
  user_path="${path_before%%;*};$entry;${path_before#*;}"
  "${wine[@]}" reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$user_path" /f \
    </dev/null >/dev/null
  msiexec /i "$msi" 'INSTALLDIR=C:\Tools'
  expect_path "the install into C:\Tools with '$entry' on PATH" "$user_path"
  [ -f "$prefix/drive_c/Tools/zambrik.exe" ] || fail "the install puts $(ls "$prefix/drive_c/Tools") into C:\Tools"
  expect_sum "tools-$form" "$work/tools-$form/zambrik.txt" 'zambrik 3+4'
  msiexec /x "$msi"
  expect_path "the uninstall from C:\Tools with '$entry' on PATH" "$user_path"
  [ "$(ls "$prefix/drive_c/Tools")" = mine.txt ] ||
    fail "the uninstall from C:\Tools leaves $(ls "$prefix/drive_c/Tools" 2>&1) there"
  [ "$(apps_entries)" = 0 ] || fail "the uninstall from C:\Tools leaves $(apps_entries) Apps & Features entries"
  echo "C:\Tools on PATH as '$entry': no entry added, none taken; the user's file stays"
done <<'ENTRIES'
C:\Tools
c:\TOOLS\
%SystemDrive%\Tools
ENTRIES
"${wine[@]}" reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$path_before" /f </dev/null >/dev/null

# --- an install that fails ----------------------------------------------------
# The installer with one more action after the PATH entry is written, one
# that fails (AddToPath without its folder): Windows Installer undoes the
# install, and the undoing actions take back the PATH entry, what the
# actions kept in the registry, and C:\opt\failed, which the install made.
cp "$msi" "$work/failing.msi"
msibuild "$work/failing.msi" \
  -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('Fail', 3073, 'InstallActions', 'AddToPath')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('Fail', $(($(at AddToPath) + 100)))"
status=0
"${wine[@]}" msiexec /i "$work/failing.msi" 'INSTALLDIR=C:\opt\failed\zambrik' /qn \
  </dev/null >"$work/msiexec.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the install with a failing action ends with 0"
expect_path "the failed install" "$path_before"
[ ! -e "$prefix/drive_c/opt/failed" ] || fail "the failed install leaves $(find "$prefix/drive_c/opt/failed")"
! reg_query 'HKLM\Software\ZAMBRIK' >/dev/null ||
  fail "the failed install leaves the registry key HKLM\Software\ZAMBRIK"
[ "$(apps_entries)" = 0 ] || fail "the failed install leaves $(apps_entries) Apps & Features entries"
echo "a failed install into C:\opt\failed\zambrik: undone (msiexec ends with $status), PATH as before, no folder, no registry key"
