"""The scenario's private X display: Xvfb, screenshots, pixels and clicks.

lab.screen is a display of 1280x800 at 24 bits: screenshot(name) -> Image
(the PNG kept under screens/), Image.pixel(x, y) -> (r, g, b),
Image.count(colour, box=None, tolerance=0), click(x, y,
button="left"|"right"|"middle", count=1) (count=2: a double click),
pointer(), display. Wine shows notification icons in a small fallback
window at the top left (tray.py reads the tray's icon there)."""

import os
import subprocess
import time
from pathlib import Path

SCREEN_SIZE = (1280, 800)


class Screen:
    """Xvfb in the scenario's namespaces. No lock file: /tmp is shared with
    other scenarios, whose process ids this namespace cannot see."""
    def __init__(self, out_dir: Path):
        self.out_dir = out_dir
        self.out_dir.mkdir(parents=True, exist_ok=True)
        read_fd, write_fd = os.pipe()
        w, h = SCREEN_SIZE
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x24",
             "-nolisten", "tcp", "-noreset", "-nolock"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(out_dir / "xvfb.log", "wb"))
        os.close(write_fd)
        number = _read_display_number(read_fd, self._xvfb)
        self.display = f":{number}"
        self._shots = 0

    def env(self) -> dict[str, str]:
        return {"DISPLAY": self.display}

    def screenshot(self, name: str | None = None) -> "Image":
        """Saves a PNG of the whole screen under screens/ and returns it decoded."""
        self._shots += 1
        stem = self.out_dir / f"{self._shots:03d}-{name or 'screen'}"
        xwd = stem.with_suffix(".xwd")
        png = stem.with_suffix(".png")
        env = dict(os.environ, DISPLAY=self.display)
        # XGetImage of the root fails with BadMatch while a window of another
        # depth (Wine's 32-bit tooltip and menu windows) is being mapped or
        # unmapped, and with BadDrawable while one is being destroyed (a
        # notification's balloon as it goes): a fault of the capture, not of
        # what is on the screen. Such a capture is taken again, visibly, a
        # moment later.
        for attempt in range(1, 4):
            with open(xwd, "wb") as f:
                r = subprocess.run(["xwd", "-root", "-silent"], stdout=f, stderr=subprocess.PIPE,
                                   env=env, timeout=30)
            if r.returncode == 0:
                break
            changing = b"BadMatch" in r.stderr or b"BadDrawable" in r.stderr
            if not changing or b"X_GetImage" not in r.stderr or attempt == 3:
                # What xwd said, so that a new kind of capture fault can be told.
                raise RuntimeError(f"xwd -root failed with exit code {r.returncode} (attempt "
                                   f"{attempt}): {r.stderr.decode(errors='replace').strip()!r}")
            print(f"screenshot {stem.name}: X_GetImage failed while a window changed, "
                  f"taken again (attempt {attempt + 1})", flush=True)
            time.sleep(0.2)
        ppm = stem.with_suffix(".ppm")
        subprocess.run([_convert(), f"xwd:{xwd}", "-write", f"png:{png}", f"ppm:{ppm}"],
                       check=True, timeout=60)
        xwd.unlink()
        image = Image.from_ppm(ppm, png)
        ppm.unlink()
        return image

    def click(self, x: int, y: int, button: str = "left", count: int = 1) -> None:
        """Clicks at (x, y); count=2 is a double click."""
        number = {"left": "1", "middle": "2", "right": "3"}[button]
        env = dict(os.environ, DISPLAY=self.display)
        # "mousemove --sync" waits for the pointer to move; when it is there
        # already it waits out its own time-out instead (about 15 s).
        if self.pointer() != (x, y):
            subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=env, check=True,
                           timeout=30)
        subprocess.run(["xdotool", "click", "--repeat", str(count), "--delay", "60", number],
                       env=env, check=True, timeout=30)

    def pointer(self) -> tuple[int, int]:
        env = dict(os.environ, DISPLAY=self.display)
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, check=True,
                             capture_output=True, text=True, timeout=30).stdout
        fields = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(fields.get("X", -1)), int(fields.get("Y", -1))

    def stop(self) -> None:
        if self._xvfb.poll() is None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait(timeout=5)


def _read_display_number(fd: int, proc: subprocess.Popen) -> int:
    data = b""
    deadline = time.monotonic() + 30
    with os.fdopen(fd, "rb", buffering=0) as pipe:
        while not data.endswith(b"\n"):
            if time.monotonic() > deadline or proc.poll() is not None:
                raise RuntimeError("Xvfb did not start (see screens/xvfb.log)")
            chunk = pipe.read(16)
            if not chunk:
                break
            data += chunk
    return int(data.strip())


def _convert() -> str:
    # ImageMagick's own binary, not a wrapper that may sit earlier on PATH.
    return "/usr/bin/convert" if Path("/usr/bin/convert").exists() else "convert"


class Image:
    """An RGB image; pixel(x, y) gives an (r, g, b) tuple."""

    def __init__(self, width: int, height: int, rgb: bytes, path: Path | None = None):
        self.width = width
        self.height = height
        self._rgb = rgb
        self.path = path

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self._rgb[i:i + 3])

    def count(self, colour: tuple[int, int, int], box=None, tolerance: int = 0) -> int:
        """Pixels within tolerance of colour, optionally inside box (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        n = 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                p = self.pixel(x, y)
                if all(abs(a - b) <= tolerance for a, b in zip(p, colour)):
                    n += 1
        return n

    @classmethod
    def from_ppm(cls, ppm: Path, png: Path | None = None) -> "Image":
        """Reads a binary (P6, 8-bit) PPM; png names the picture kept for people."""
        data = ppm.read_bytes()
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"unsupported PPM header {fields}")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[pos + 1:pos + 1 + width * height * 3]
        return cls(width, height, rgb, png)
