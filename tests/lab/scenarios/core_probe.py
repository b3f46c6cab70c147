"""The exit-IP probe of the core library against the fake echo endpoints:
which row answers, what a row accepts, and the exact request it sends."""

from lab import DEFAULT_RAW_IP, check, check_equal

TIMEOUT = 300

ADDRESS = "198.51.100.4"


def request(host, path):
    return (f"GET {path} HTTP/1.0\r\nHost: {host}\r\nUser-Agent: quillon-watch/1.0\r\n"
            "Accept: */*\r\n\r\n").encode()


# (case, setup of endpoints 1..3, expected probe output, expected request counts)
ROWS = [
    ("the first row answers",
     [lambda e: e.answer(ADDRESS)], ADDRESS, [1, 0, 0]),
    ("the first row refuses, the second answers",
     [lambda e: e.refuse(), lambda e: e.answer(ADDRESS)], ADDRESS, [0, 1, 0]),
    ("the first row closes at once, the second answers",
     [lambda e: e.close_at_once(), lambda e: e.answer(ADDRESS)], ADDRESS, [1, 1, 0]),
    ("a 404 page whose body is an address is accepted",
     [lambda e: e.reply("404 Not Found", ADDRESS + "\r\n")], ADDRESS, [1, 0, 0]),
    ("a reply without a blank line fails the row",
     [lambda e: e.no_blank_line("192.0.2.1"), lambda e: e.answer(ADDRESS)], ADDRESS, [1, 1, 0]),
    ("garbage fails the row",
     [lambda e: e.garbage(), lambda e: e.answer(ADDRESS)], ADDRESS, [1, 1, 0]),
    ("a body that is no address fails the row",
     [lambda e: e.reply("200 OK", "<html>captive portal</html>"),
      lambda e: e.refuse(), lambda e: e.answer(ADDRESS)], ADDRESS, [1, 0, 1]),
    ("only the piece before a second blank line counts",
     [lambda e: e.raw(f"HTTP/1.0 200 OK\r\n\r\n {ADDRESS}\r\n\r\nmore text".encode())],
     ADDRESS, [1, 0, 0]),
    ("the address is returned as written",
     [lambda e: e.answer("010.0.0.1")], "010.0.0.1", [1, 0, 0]),
    ("an endless body is cut off and fails the row",
     [lambda e: e.endless(), lambda e: e.answer(ADDRESS)], ADDRESS, [1, 1, 0]),
    ("all rows failing gives none",
     [lambda e: e.refuse(), lambda e: e.garbage(), lambda e: e.close_at_once()], "none",
     [0, 1, 1]),
    ("by default the endpoints follow the tunnel", [], DEFAULT_RAW_IP, [1, 0, 0]),
]


def scenario(lab):
    hosts = [e.host for e in lab.endpoints]
    paths = ["/line?fields=query", "/", "/"]
    for name, setups, expected, counts in ROWS:
        with lab.case(name):
            lab.endpoints.reset()
            for endpoint, setup in zip(lab.endpoints, setups):
                setup(endpoint)
            r = lab.driver("probe", timeout=60)
            check_equal(r.stdout, f"{expected}\n".encode(), "probe output")
            check_equal(lab.endpoints.counts(), counts, "requests per endpoint")
            for sent, cut_by_client in lab.endpoints[0].streams:
                check(cut_by_client, f"the client read {sent} bytes of the endless body")
            for i, endpoint in enumerate(lab.endpoints):
                for sent in endpoint.requests:
                    if sent:  # a close-at-once endpoint reads nothing
                        check_equal(sent, request(hosts[i], paths[i]),
                                    f"request to {hosts[i]}")
