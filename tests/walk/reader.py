"""Reads the program's window as a screen reader does, through AT-SPI: roles, accessible names,
texts and the states selected, enabled and showing. Nothing is cached, so every read is the
window as it is now."""
import pyatspi
from gi.repository import Atspi

from poll import NotYet

# The deepest the walk looks; the window's own nesting stays well below it.
MOST_DEPTH = 40


class Node:
    """One accessible object and what the walk reads of it."""

    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name or ""

    @property
    def description(self):
        return self.accessible.description or ""

    @property
    def role(self):
        return self.accessible.getRoleName()

    def states(self):
        return self.accessible.getState()

    def showing(self):
        return self.states().contains(pyatspi.STATE_SHOWING)

    def enabled(self):
        return self.states().contains(pyatspi.STATE_ENABLED)

    def selected(self):
        return self.states().contains(pyatspi.STATE_SELECTED)

    def focused(self):
        return self.states().contains(pyatspi.STATE_FOCUSED)

    def text(self):
        """The text a text interface holds (labels, fields), else the empty text."""
        try:
            text = self.accessible.queryText()
        except NotImplementedError:
            return ""
        return text.getText(0, -1) or ""

    def extents(self):
        """(x, y, width, height) on the screen."""
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def centre(self):
        x, y, width, height = self.extents()
        if width <= 0 or height <= 0:
            raise NotYet("%s has no area on screen" % self)
        return x + width // 2, y + height // 2

    @property
    def path(self):
        return self.accessible.path

    def shape(self, depth):
        """The object paths of this node and everything `depth` levels below it: a view that is
        built anew gets new paths, so two equal shapes around a read show it was not torn."""
        paths = [self.path]
        if depth > 0:
            for child in self.children():
                paths.append(child.shape(depth - 1))
        return paths

    def children(self):
        count = self.accessible.childCount
        found = []
        for index in range(count):
            child = self.accessible.getChildAtIndex(index)
            if child is not None:
                found.append(Node(child))
        return found

    def walk(self, depth=0):
        """This node and every showing node below it, depth first; hidden parts are left out."""
        yield self
        if depth >= MOST_DEPTH:
            return
        for child in self.children():
            if child.showing():
                yield from child.walk(depth + 1)

    def matching(self, role=None, name=None, prefix=None):
        """The showing nodes with this role and this name (or a name that begins with `prefix`)."""
        for node in self.walk():
            if role is not None and node.role != role:
                continue
            if name is not None and node.name != name:
                continue
            if prefix is not None and not node.name.startswith(prefix):
                continue
            yield node

    def find_all(self, role=None, name=None, prefix=None):
        return list(self.matching(role, name, prefix))

    def find(self, role=None, name=None, prefix=None):
        """The first showing node with this role and name; NotYet when there is none."""
        for node in self.matching(role, name, prefix):
            return node
        raise NotYet("no %s named %r" % (role or "object", name if name is not None else (prefix or "") + "…"))

    def has(self, role=None, name=None, prefix=None):
        try:
            self.find(role, name, prefix)
            return True
        except NotYet:
            return False

    def dump(self, depth=0, out=None):
        """The showing tree below this node as indented lines, for a failed step's record."""
        out = [] if out is None else out
        try:
            line = "%s%s %r" % ("  " * depth, self.role, self.name)
            if self.description:
                line += " [%s]" % self.description
            text = self.text()
            if text and text != self.name:
                line += " text=%r" % text[:200]
            states = self.states()
            marks = [mark for mark, state in (("selected", pyatspi.STATE_SELECTED), ("focused", pyatspi.STATE_FOCUSED))
                     if states.contains(state)]
            if not states.contains(pyatspi.STATE_ENABLED):
                marks.append("disabled")
            if marks:
                line += " (" + ", ".join(marks) + ")"
            out.append(line)
            if depth < MOST_DEPTH:
                for child in self.children():
                    if child.showing():
                        child.dump(depth + 1, out)
        except Exception as error:  # a node that went away while it was read: say so and go on
            out.append("%s<gone: %s>" % ("  " * depth, error))
        return out

    def __str__(self):
        return "%s %r" % (self.role, self.name)


def application(pid):
    """The accessible application of the process `pid`, uncached; NotYet while it is not on the bus."""
    # Uncached as well: without a main loop its list of applications would never learn of ours.
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.set_cache_mask(Atspi.Cache.NONE)
    desktop.clear_cache()
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        app.set_cache_mask(Atspi.Cache.NONE)
        app.clear_cache()
        return Node(app)
    raise NotYet("process %d is not on the accessibility bus" % pid)


def windows(pid, role="frame"):
    """The program's showing top-level windows of one role."""
    return [window for window in application(pid).children() if window.role == role and window.showing()]


def window(pid, name, role="frame"):
    for each in windows(pid, role):
        if each.name == name:
            return each
    raise NotYet("no %s %r of the program" % (role, name))
