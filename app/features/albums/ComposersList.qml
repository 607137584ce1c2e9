import Sorvella

// The root "composers" section's first page.
AggregateList {
    extractor: "composers"
    kind: "composers"
}
