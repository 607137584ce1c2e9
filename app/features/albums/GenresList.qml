import Sorvella

// The root "genres" section's first page.
AggregateList {
    extractor: "genres"
    kind: "genres"
}
