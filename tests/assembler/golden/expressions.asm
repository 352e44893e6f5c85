; expressions in the statement that only checks them
here:   [here + 2 * 3 << 1]
        [017]
        [7 / 0] [1 + "ab"]
        [(1 +
          2)]
        [nowhere] : there:
        [LOW "x"]
later:
