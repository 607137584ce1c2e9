import Sorvella

// The root "labels" section's first page.
AggregateList {
    extractor: "labels"
    kind: "labels"
}
