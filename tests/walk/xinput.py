"""Input as a user gives it: real X events through xdotool (keys, typing, clicks)."""
import subprocess

from poll import NotYet, wait_until

TYPING_DELAY_MS = 40
# Well inside the double-click interval of Qt's default (400 ms).
DOUBLE_CLICK_GAP_MS = 80
# The centre of openbox's close button, in pixels left of the frame's right edge.
CLOSE_BUTTON_FROM_RIGHT = 11


class Input:
    def __init__(self, environment):
        self.environment = environment

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], env=self.environment, capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def program_window(self, pid, title):
        """The X window of process `pid` with this title, once it is mapped (both must match: xdotool
        otherwise takes either)."""
        def find():
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^%s$" % title],
                                   env=self.environment, capture_output=True, text=True)
            ids = found.stdout.split()
            if not ids:
                raise NotYet("no window %r of process %d" % (title, pid))
            return ids[0]
        return wait_until("the window %r is mapped" % title, find)

    def activate(self, window_id):
        self.xdotool("windowactivate", "--sync", window_id)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", str(TYPING_DELAY_MS), "--", text)

    def click(self, node, button=1):
        """A click at the centre of the node's extents on the screen."""
        x, y = node.centre()
        self.click_at(x, y, button)

    def click_at(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", str(button))

    def double_click(self, node):
        x, y = node.centre()
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "--repeat", "2", "--delay", str(DOUBLE_CLICK_GAP_MS), "1")

    def close_window(self, window_id):
        """A click on the close button of the window's title bar, which openbox puts at the right
        end of the frame's top part. xdotool reports a framed window's place shifted once more by
        the frame's left and top edges."""
        geometry = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window_id).split())
        extents = subprocess.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"], env=self.environment,
                                 capture_output=True, text=True, check=True).stdout
        left, right, top, bottom = (int(each) for each in extents.split("=", 1)[1].split(","))
        client_x, client_y = int(geometry["X"]) - left, int(geometry["Y"]) - top
        self.click_at(client_x + int(geometry["WIDTH"]) + right - CLOSE_BUTTON_FROM_RIGHT, client_y - top // 2)
