# Homebrew formula for lanscry: a starting point for a macOS build.
#
# NOT RUN: no Mac was available when this was written, so neither this formula
# nor a macOS build of lanscry has ever been tried. Expect to adjust it; what
# a macOS build needs and what is known to differ is in docs/porting.md.
#
# Homebrew installs formulae from taps only, so try it from a local one, with
# the sources taken from a clone of the repository on the Mac (Homebrew passes
# variables named HOMEBREW_* through to formulae):
#
#   brew tap-new "$USER/local"
#   cp packaging/homebrew/lanscry.rb "$(brew --repository "$USER/local")/Formula/"
#   HOMEBREW_LANSCRY_REPO="$PWD" brew install --HEAD --build-from-source "$USER/local/lanscry"
#   brew test "$USER/local/lanscry"
class Lanscry < Formula
  desc "Query a network device's database through an SSH tunnel"
  homepage "https://lanscry.invalid/"
  # No license has been stated for lanscry yet (tools/deb/copyright), so the
  # formula names none.

  # A clone on the Mac (HOMEBREW_LANSCRY_REPO, its path) until the sources
  # are published somewhere; HOMEBREW_LANSCRY_BRANCH picks the branch.
  local_clone = ENV.fetch("HOMEBREW_LANSCRY_REPO", nil)
  source = local_clone ? "file://#{local_clone}" : "https://lanscry.invalid/lanscry.git"
  head source, using: :git, branch: ENV.fetch("HOMEBREW_LANSCRY_BRANCH", "main")

  depends_on "cmake" => :build
  depends_on "nlohmann-json" => :build
  depends_on "pkg-config" => :build
  depends_on "libssh"
  # The code uses the 1.x C driver (pkg-config modules libmongoc-1.0 and
  # libbson-1.0). If Homebrew's mongo-c-driver has moved to 2.x and this
  # versioned formula does not exist, the build needs porting to 2.x first.
  depends_on "mongo-c-driver@1"
  depends_on "openssl@3"
  depends_on "utf8proc"

  # The display-width tables are generated from the Unicode Character
  # Database, which Debian installs under /usr/share/unicode and macOS lacks.
  # The checksum is that of Debian's copy of the same version (unicode-data
  # 15.0.0), not of a download.
  resource "EastAsianWidth" do
    url "https://www.unicode.org/Public/15.0.0/ucd/EastAsianWidth.txt"
    sha256 "743e7bc435c04ab1a8459710b1c3cad56eedced5b806b4659b6e69b85d0adf2a"
  end

  def install
    resource("EastAsianWidth").stage { (buildpath/"ucd").install "EastAsianWidth.txt" }
    # LANSCRY_POSIX_ONLY is implied on macOS (the Linux calls are not there);
    # it is spelled out so that the build says what it takes.
    system "cmake", "-S", ".", "-B", "build",
           "-DLANSCRY_POSIX_ONLY=ON",
           "-DLANSCRY_TESTS=OFF",
           "-DLANSCRY_EAST_ASIAN_WIDTH_TXT=#{buildpath}/ucd/EastAsianWidth.txt",
           *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  test do
    assert_match(/^lanscry version \d+\.\d+\.\d+-/, shell_output("#{bin}/lanscry --version"))
    # Never the default device address: a closed port on loopback only, which
    # the tunnel fails to reach (exit status 255).
    output = shell_output("#{bin}/lanscry ping --address root@127.0.0.1:1 2>&1", 255)
    assert_match "Error: ssh: cannot connect to 127.0.0.1:1", output
  end
end
