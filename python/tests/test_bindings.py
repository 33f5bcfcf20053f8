"""The ctypes prototypes held against the prototypes of the public headers."""

import ctypes
import os
import re

import pytest

import vx
from vx import _bindings

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
HEADERS = {
    "vx": os.path.join(SOURCE, "core", "vx.h"),
    "vxUtil": os.path.join(SOURCE, "util", "vxUtil.h"),
    "vxhw": os.path.join(SOURCE, "hw", "vxhw.h"),
}

SCALARS = {
    "int": ctypes.c_int,
    "unsigned int": ctypes.c_uint,
    "unsigned short": ctypes.c_ushort,
    "unsigned char": ctypes.c_ubyte,
    "char": ctypes.c_char,
    "float": ctypes.c_float,
    "double": ctypes.c_double,
}
FUNCTION_POINTERS = {"VXframecallback": "void (*)(unsigned int *words)"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def split_params(params):
    parts, depth, current = [], 0, ""
    for ch in params:
        if ch == "," and depth == 0:
            parts.append(current.strip())
            current = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        current += ch
    if current.strip():
        parts.append(current.strip())
    return [] if parts == ["void"] else parts


def read(header):
    with open(header) as f:
        return strip_comments(f.read())


def declarations(header):
    """(name, return type, [parameter declarations], C++ linkage) of every export."""
    text = read(header)
    # The extern "C" block closes at "#ifdef __cplusplus }"; exports after it have C++ linkage.
    cpp_from = list(re.finditer(r"#ifdef __cplusplus\s*\}", text))[-1].end()
    found = []
    pattern = r"\bVX(?:UTIL|HW)?_API\s+([\w\s\*]+?)\s*\b(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)\s*;"
    for match in re.finditer(pattern, text):
        ret, name, params = match.groups()
        found.append((name, " ".join(ret.split()), split_params(" ".join(params.split())),
                      match.start() > cpp_from))
    return found


def base_type(decl):
    """('type', pointer depth) of a parameter declaration, its name dropped."""
    decl = decl.replace("const ", "").strip()
    stars = decl.count("*")
    words = decl.replace("*", " ").split()
    if len(words) > 1 and words[-1] not in ("int", "short", "char", "float", "double", "void"):
        words = words[:-1]  # the parameter's name
    return " ".join(words), stars


def matches(ctype, decl):
    """Whether a ctypes type passes what the C declaration takes."""
    if "(*" in decl or base_type(decl)[0] in FUNCTION_POINTERS:
        proto = FUNCTION_POINTERS.get(base_type(decl)[0], decl)
        ret, params = re.match(r"(.*?)\(\s*\*\s*\w*\s*\)\s*\((.*)\)", proto).groups()
        if not (isinstance(ctype, type) and issubclass(ctype, ctypes._CFuncPtr)):
            return False
        want_ret = None if ret.strip() == "void" else SCALARS[ret.strip()]
        return (ctype._restype_ is want_ret and len(ctype._argtypes_) == len(split_params(params))
                and all(matches(a, p) for a, p in zip(ctype._argtypes_, split_params(params))))
    name, stars = base_type(decl)
    if stars == 0:
        return ctype is SCALARS[name]
    if stars != 1:
        return False
    if ctype is ctypes.c_void_p:
        return True
    if ctype is ctypes.c_char_p:
        return name == "char"
    if isinstance(ctype, type) and issubclass(ctype, ctypes._Pointer):
        target = ctype._type_
        if name == "VXbuffer":
            return target is _bindings.VXbuffer
        return target is SCALARS.get(name)
    return False


def all_declarations():
    return [(lib, d) for lib, header in HEADERS.items() for d in declarations(header)]


def test_every_export_has_the_headers_prototype():
    decls = all_declarations()
    assert len(decls) > 60  # the parser found the headers' exports
    bound = {names if isinstance(names, str) else names[0]: (lib, restype, argtypes)
             for lib, names, restype, argtypes in _bindings.PROTOTYPES}
    assert sorted(bound) == sorted(d[0] for _, d in decls)
    for lib, (name, ret, params, _) in decls:
        function = getattr(vx.lib, name)
        assert bound[name][0] == lib, name
        want_ret = None if ret == "void" else SCALARS[ret]
        assert function.restype is want_ret, name
        assert len(function.argtypes) == len(params), name
        for ctype, decl in zip(function.argtypes, params):
            assert matches(ctype, decl), "%s: %s bound as %s" % (name, decl, ctype)


def test_cpp_linkage_exports_are_found_by_their_decorated_names():
    cpp = sorted(d[0] for _, d in all_declarations() if d[3])
    assert cpp == ["vxEmuUpdateDisplay", "vxUtilLoadMVDFileNA", "vxUtilLoadTGANA"]
    for name in cpp:
        symbol = vx.lib.symbols[name]
        assert symbol != name and name in symbol
    for name in ("vxInitialize", "vxUtilLoadMVDFile", "vxHwSendData"):
        assert vx.lib.symbols[name] == name


def test_vxbuffer_record_matches_the_header():
    text = read(HEADERS["vxUtil"])
    body = re.search(r"typedef struct VXbuffer \{(.*?)\} VXbuffer;", text, re.S).group(1)
    fields = [f.strip() for f in body.split(";") if f.strip()]
    assert [f[0] for f in _bindings.VXbuffer._fields_] == [re.findall(r"\w+", f)[-1]
                                                           for f in fields]
    for (name, ctype), decl in zip(_bindings.VXbuffer._fields_, fields):
        assert matches(ctype, decl), name


@pytest.mark.parametrize("decl, ctype, ok", [
    ("float gamma", ctypes.c_float, True),
    ("float gamma", ctypes.c_double, False),
    ("int *width", ctypes.POINTER(ctypes.c_int), True),
    ("int *width", ctypes.POINTER(ctypes.c_uint), False),
    ("unsigned short depth", ctypes.c_int, False),
    ("const char *fileName", ctypes.c_char_p, True),
    ("void (*handler)(const char *caption, const char *text)", _bindings.MessageHandler, True),
    ("void (*handler)(const char *caption, const char *text)", _bindings.FrameCallback, False),
])
def test_the_prototype_check_tells_wrong_types(decl, ctype, ok):
    assert matches(ctype, decl) is ok
